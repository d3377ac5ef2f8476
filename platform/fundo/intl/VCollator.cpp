#include "platform/fundo/intl/VCollator.h"

#include <unicode/locid.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

// How the comparisons work
//
// 1. Order (CompareString) is ICU's: ucol_strcoll on a collator opened at primary strength
//    (diacritical false: base letters only) or tertiary strength (case and accents count).
// 2. Equality, prefix, suffix, search and the wildcard comparison need positions and pieces of
//    texts, which ucol_strcoll cannot give. They work on the texts' collation elements: each text is
//    turned into its sequence of collation elements, masked to the level that counts (the primary
//    weight alone, or the whole element), with elements that weigh nothing at that level dropped.
//    Ignorable characters such as U+0602 therefore vanish, and "é" compares as "e" at primary
//    level. Each element remembers the text span it came from, so matches map back to positions.
// 3. Plain ASCII texts (printable characters and the usual white space) skip ICU when the
//    dialect's collation leaves ASCII as the root collation has it: at primary level those
//    characters compare equal exactly when they are equal ignoring case, and at tertiary level
//    exactly when they are the same character. Control characters are ignorable in the collation,
//    so they are not "plain" and always go through ICU.
// 4. Hashing follows 2: a hash of the primary elements, so texts equal without diacritics hash
//    alike; the ASCII path uses each character's precomputed elements to give the same value.

namespace {

inline bool CollatorIsPlainASCII(UniChar c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0x09 && c <= 0x0D);
}

bool CollatorHasAVX2();

#if defined(__x86_64__)
// Walks the blocks of sixty-four units from ioDone that hold printable ASCII only; ioDone ends on
// the first block with anything else (left to the caller, which knows tabs and line ends) or on
// the last units that make no whole block.
__attribute__((target("avx2"))) void CollatorPrintableASCII64(const UniChar* text, VIndex length, VIndex& ioDone)
{
    const __m256i space = _mm256_set1_epi16(0x20);
    VIndex i = ioDone;
    for (; i + 64 <= length; i += 64) {
        __m256i widest = _mm256_setzero_si256();
        for (int k = 0; k < 64; k += 16) {
            const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + k));
            widest = _mm256_max_epu16(widest, _mm256_sub_epi16(units, space));
        }
        // Any unit outside 0x20 to 0x7E now reads above 0x5E.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_min_epu16(widest, _mm256_set1_epi16(0x5E)), widest)) != -1) {
            ioDone = i;
            return;
        }
    }
    ioDone = i;
}
#endif

inline bool CollatorAllPlainASCII(const UniChar* text, VIndex length)
{
    VIndex i = 0;
#if defined(__x86_64__)
    if (length >= 64 && CollatorHasAVX2())
        CollatorPrintableASCII64(text, length, i);
#endif
    // Blocks of printable ASCII, the common case, are checked without a branch per unit (the
    // compiler turns the inner loop into vector code); a block with anything else is looked at
    // unit by unit, since tabs and line ends are plain too.
    for (; i + 64 <= length; i += 64) {
        unsigned outside = 0;
        for (int k = 0; k < 64; ++k)
            outside |= unsigned(uint16_t(text[i + k] - 0x20) >= 0x5F);
        if (outside != 0)
            for (int k = 0; k < 64; ++k)
                if (!CollatorIsPlainASCII(text[i + k]))
                    return false;
    }
    for (; i < length; ++i)
        if (!CollatorIsPlainASCII(text[i]))
            return false;
    return true;
}

inline UniChar CollatorFoldASCII(UniChar c)
{
    return (c >= 'A' && c <= 'Z') ? UniChar(c + 32) : c;
}

struct CollatorElement {
    uint32_t fKey;
    int32_t fStart;  // 0-based span of the source text that produced the element
    int32_t fEnd;
};

using CollatorElements = std::vector<CollatorElement>;

// A view of the units to compare in the ASCII shortcuts, folded or not.
struct CollatorASCIIView {
    const UniChar* fText;
    VIndex fLength;
    bool fFold;
    UniChar At(VIndex i) const { return fFold ? CollatorFoldASCII(fText[i]) : fText[i]; }
};

#if defined(__x86_64__)
// The units of a block with A to Z made lower case, sixteen at a time.
__attribute__((target("avx2"))) inline __m256i CollatorFoldASCII16(__m256i units)
{
    const __m256i upper = _mm256_and_si256(_mm256_cmpgt_epi16(units, _mm256_set1_epi16('A' - 1)),
                                           _mm256_cmpgt_epi16(_mm256_set1_epi16('Z' + 1), units));
    return _mm256_add_epi16(units, _mm256_and_si256(upper, _mm256_set1_epi16(32)));
}

// The units of a needle a window is tested on before it is compared whole, sixteen windows at a
// time: its last unit and one inside it first, then its first unit and another inside it. Texts
// made of records of one shape ("item12;item13;") repeat the first and last units of a needle at
// nearly every record, so units inside tell more: those taken differ from the first and last (and
// from each other where the needle allows), one nearest the end, one nearest the middle. A needle
// without such units tests its last unit again. Positions 0 to 3 of probes: last, inner, first, inner.
void CollatorProbes(const CollatorASCIIView& needle, VIndex probes[4])
{
    const VIndex m = needle.fLength;
    const UniChar head = needle.At(0), tail = needle.At(m - 1);
    auto distinct = [&](VIndex i, UniChar other) {
        const UniChar c = needle.At(i);
        return c != head && c != tail && c != other;
    };
    probes[0] = m - 1;
    probes[1] = probes[3] = m - 1;
    probes[2] = 0;
    for (VIndex i = m - 2; i >= 1; --i)
        if (distinct(i, head)) {
            probes[1] = i;
            break;
        }
    const UniChar taken = needle.At(probes[1]);
    for (VIndex step = 0; step < m; ++step) {
        // m / 2, then outwards: m / 2 - 1, m / 2 + 1, ...
        const VIndex i = m / 2 + ((step & 1) ? (step + 1) / 2 : -(step / 2));
        if (i >= 1 && i <= m - 2 && i != probes[1] && distinct(i, taken)) {
            probes[3] = i;
            break;
        }
    }
}

// One unit of the needle as a test on sixteen units of the text: both cases of a letter when case
// does not count, so that the text need not be folded.
struct CollatorProbe {
    VIndex fOffset;
    __m256i fLower;
    __m256i fUpper;
};

__attribute__((target("avx2"))) inline __m256i CollatorProbeHits(const UniChar* at, const CollatorProbe& probe)
{
    const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + probe.fOffset));
    return _mm256_or_si256(_mm256_cmpeq_epi16(units, probe.fLower), _mm256_cmpeq_epi16(units, probe.fUpper));
}

// The windows of hay[from, limit) that pass the needle's probes (see above), sixteen windows at a
// time, each candidate then compared whole, leftmost first. Stops where fewer than sixteen windows
// are left: *ioPos is the first window not looked at. Returns the match or -1.
template <bool kFold>
__attribute__((target("avx2"))) VIndex CollatorFindASCII16(const CollatorASCIIView& hay, VIndex& ioPos, VIndex limit,
                                                           const CollatorASCIIView& needle)
{
    const VIndex m = needle.fLength;
    VIndex offsets[4];
    CollatorProbes(needle, offsets);
    CollatorProbe probes[4];
    for (int k = 0; k < 4; ++k) {
        const UniChar unit = needle.At(offsets[k]);
        const UniChar upper = (kFold && unit >= 'a' && unit <= 'z') ? UniChar(unit - 32) : unit;
        probes[k] = {offsets[k], _mm256_set1_epi16(short(unit)), _mm256_set1_epi16(short(upper))};
    }
    // A candidate's first sixteen units are compared at once where the text has them.
    const VIndex counted = std::min<VIndex>(m, 16);
    UniChar units[16] = {};
    for (VIndex i = 0; i < counted; ++i)
        units[i] = needle.At(i);
    const __m256i start = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units));
    const uint32_t wanted = counted == 16 ? 0xFFFFFFFFu : (1u << (2 * counted)) - 1;
    VIndex pos = ioPos;
    for (; pos + 16 + m - 1 <= limit; pos += 16) {
        const UniChar* at = hay.fText + pos;
        __m256i hits = _mm256_and_si256(CollatorProbeHits(at, probes[0]), CollatorProbeHits(at, probes[1]));
        if (_mm256_testz_si256(hits, hits))
            continue;
        hits = _mm256_and_si256(hits, _mm256_and_si256(CollatorProbeHits(at, probes[2]), CollatorProbeHits(at, probes[3])));
        uint32_t mask = uint32_t(_mm256_movemask_epi8(hits));
        while (mask != 0) {
            const VIndex candidate = pos + VIndex(__builtin_ctz(mask) / 2);
            bool match = true;
            VIndex j = 1;
            if (candidate + 16 <= limit) {
                __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay.fText + candidate));
                if (kFold)
                    window = CollatorFoldASCII16(window);
                const uint32_t same = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi16(window, start)));
                match = (same & wanted) == wanted;
                j = counted;
            }
            for (; match && j < m - 1; ++j)
                match = hay.At(candidate + j) == needle.At(j);
            if (match)
                return candidate;
            mask &= mask - 1;
            mask &= mask - 1;  // both bytes of the unit
        }
    }
    ioPos = pos;
    return -1;
}

#endif

bool CollatorHasAVX2()
{
#if defined(__x86_64__)
    static const bool sHas = __builtin_cpu_supports("avx2");
    return sHas;
#else
    return false;
#endif
}

// Leftmost occurrence of needle in hay[from, limit), Horspool's skip over the last two units of
// the window (ASCII here, so a 128 x 128 table is exact): on texts made of a few repeating
// characters, such as digits and separators, a single unit would rarely let the window move far.
// Where the processor has them, vector instructions look at sixteen windows at a time first.
// Returns -1 when absent.
VIndex CollatorFindASCII(const CollatorASCIIView& hay, VIndex from, VIndex limit, const CollatorASCIIView& needle)
{
    VIndex m = needle.fLength;
    if (m == 0)
        return from;
    if (limit - from < m)
        return -1;
#if defined(__x86_64__)
    if (m >= 2 && CollatorHasAVX2()) {
        const VIndex found = hay.fFold ? CollatorFindASCII16<true>(hay, from, limit, needle)
                                       : CollatorFindASCII16<false>(hay, from, limit, needle);
        if (found >= 0 || limit - from < m)
            return found;
    }
#endif
    if (m == 1) {
        const UniChar unit = needle.At(0);
        for (VIndex pos = from; pos < limit; ++pos)
            if (hay.At(pos) == unit)
                return pos;
        return -1;
    }
    // skip[a][b]: how far the window may move when it ends with the pair (a, b). A pair found in
    // the needle ending at i allows m - 1 - i; a pair whose second unit starts the needle allows
    // m - 1; any other pair allows m.
    thread_local std::vector<uint16_t> skipTable;
    skipTable.assign(128 * 128, uint16_t(std::min<VIndex>(m, 0xFFFF)));
    const uint16_t nearStart = uint16_t(std::min<VIndex>(m - 1, 0xFFFF));
    const UniChar first = needle.At(0) & 0x7F;
    for (UniChar a = 0; a < 128; ++a)
        skipTable[size_t(a) * 128 + first] = nearStart;
    for (VIndex i = 1; i < m - 1; ++i)
        skipTable[size_t(needle.At(i - 1) & 0x7F) * 128 + (needle.At(i) & 0x7F)] = uint16_t(std::min<VIndex>(m - 1 - i, 0xFFFF));
    VIndex pos = from;
    while (pos + m <= limit) {
        VIndex j = m - 1;
        while (j >= 0 && hay.At(pos + j) == needle.At(j))
            --j;
        if (j < 0)
            return pos;
        pos += skipTable[size_t(hay.At(pos + m - 2) & 0x7F) * 128 + (hay.At(pos + m - 1) & 0x7F)];
    }
    return -1;
}

// The wildcard test shared by the element and ASCII paths: `T` is the text, segments the pattern
// cut at each wildcard. The first segment is anchored at the start, the last at the end, and the
// middle ones are taken leftmost, which is optimal for patterns whose only metacharacter is "any run".
template <class SEQ, class FIND, class EQUAL_AT>
bool CollatorMatchSegments(VIndex textLength, const std::vector<SEQ>& segments, FIND find, EQUAL_AT equalAt)
{
    if (segments.size() == 1)
        return segments[0].size() == size_t(textLength) && equalAt(segments[0], 0);
    VIndex total = 0;
    for (const SEQ& s : segments)
        total += VIndex(s.size());
    if (total > textLength)
        return false;
    const SEQ& first = segments.front();
    const SEQ& last = segments.back();
    if (!equalAt(first, 0))
        return false;
    VIndex pos = VIndex(first.size());
    VIndex limit = textLength - VIndex(last.size());
    if (limit < pos || !equalAt(last, limit))
        return false;
    for (size_t i = 1; i + 1 < segments.size(); ++i) {
        VIndex found = find(segments[i], pos, limit);
        if (found < 0)
            return false;
        pos = found + VIndex(segments[i].size());
    }
    return true;
}

}  // namespace

class VCollatorImpl {
public:
    UCollator* fPrimary = nullptr;
    UCollator* fTertiary = nullptr;
    bool fASCIIShortcuts = false;

    // The primary elements of each plain ASCII character, for the hash shortcut: found the first
    // time a hash asks for them, since the first element iterator of a process costs more than the
    // rest of its start (ICU then measures the expansions of the whole collation).
    const std::array<std::vector<uint32_t>, 128>& ASCIIPrimaries() const
    {
        std::call_once(fASCIIPrimariesOnce, [this] {
            CollatorElements elements;
            for (UniChar c = 0; c < 0x80; ++c) {
                if (!CollatorIsPlainASCII(c))
                    continue;
                Elements(&c, 1, false, elements);
                for (const CollatorElement& e : elements)
                    fASCIIPrimaries[c].push_back(e.fKey);
            }
        });
        return fASCIIPrimaries;
    }

    ~VCollatorImpl()
    {
        if (fPrimary)
            ucol_close(fPrimary);
        if (fTertiary)
            ucol_close(fTertiary);
    }

    UCollator* For(bool diacritical) const { return diacritical ? fTertiary : fPrimary; }

    void Elements(const UniChar* text, VIndex length, bool diacritical, CollatorElements& out) const
    {
        out.clear();
        if (length <= 0)
            return;
        UErrorCode status = U_ZERO_ERROR;
        UCollationElements* it = ucol_openElements(fTertiary, text, length, &status);
        if (U_FAILURE(status))
            return;
        int32_t lastStart = 0, lastEnd = 0;
        for (;;) {
            int32_t start = ucol_getOffset(it);
            int32_t ce = ucol_next(it, &status);
            if (ce == UCOL_NULLORDER || U_FAILURE(status))
                break;
            int32_t end = ucol_getOffset(it);
            if (end == start) {  // the tail of an expansion: same span as its head
                start = lastStart;
                end = lastEnd;
            }
            lastStart = start;
            lastEnd = end;
            uint32_t key = diacritical ? uint32_t(ce) : (uint32_t(ce) & 0xFFFF0000u);
            if (key != 0)
                out.push_back({key, start, end});
        }
        ucol_closeElements(it);
    }

private:
    mutable std::once_flag fASCIIPrimariesOnce;
    mutable std::array<std::vector<uint32_t>, 128> fASCIIPrimaries;
};

namespace {

bool CollatorKeysEqualAt(const CollatorElements& text, const CollatorElements& part, VIndex at)
{
    if (at < 0 || size_t(at) + part.size() > text.size())
        return false;
    for (size_t i = 0; i < part.size(); ++i)
        if (text[size_t(at) + i].fKey != part[i].fKey)
            return false;
    return true;
}

VIndex CollatorFindKeys(const CollatorElements& text, const CollatorElements& part, VIndex from, VIndex limit)
{
    if (part.empty())
        return from;
    for (VIndex i = from; i + VIndex(part.size()) <= limit; ++i)
        if (CollatorKeysEqualAt(text, part, i))
            return i;
    return -1;
}

std::string CollatorLocaleForDialect(DialectCode dialect)
{
    char locale[ULOC_FULLNAME_CAPACITY] = "";
    UErrorCode status = U_ZERO_ERROR;
    if (dialect != 0 && dialect != DC_NONE && dialect != DC_USER) {
        uloc_getLocaleForLCID(dialect, locale, sizeof(locale), &status);
        if (U_FAILURE(status))
            locale[0] = 0;
    }
    return locale;
}

std::mutex sCollatorCacheMutex;
std::map<DialectCode, VCollator*>& CollatorCache()
{
    static auto* cache = new std::map<DialectCode, VCollator*>();  // kept for the process's life
    return *cache;
}

}  // namespace

VCollator* VCollator::Create(DialectCode dialect)
{
    std::lock_guard<std::mutex> lock(sCollatorCacheMutex);
    auto& cache = CollatorCache();
    auto found = cache.find(dialect);
    if (found == cache.end())
        found = cache.emplace(dialect, new VCollator(dialect)).first;
    found->second->Retain();
    return found->second;
}

VCollator::VCollator(DialectCode dialect) : fDialect(dialect), fImpl(std::make_unique<VCollatorImpl>())
{
    std::string locale = CollatorLocaleForDialect(dialect);
    UErrorCode status = U_ZERO_ERROR;
    fImpl->fTertiary = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status) || fImpl->fTertiary == nullptr) {
        status = U_ZERO_ERROR;
        fImpl->fTertiary = ucol_open("", &status);
    }
    ucol_setStrength(fImpl->fTertiary, UCOL_TERTIARY);
    status = U_ZERO_ERROR;
    fImpl->fPrimary = ucol_clone(fImpl->fTertiary, &status);
    ucol_setStrength(fImpl->fPrimary, UCOL_PRIMARY);

    // The ASCII shortcuts hold unless the tailoring touches ASCII or brings a contraction made
    // of ASCII characters only. The root collation has no such contraction (its "L·" holds a
    // character beyond ASCII; a test checks the root's whole list), and every contraction a
    // tailoring adds or changes is in its tailored set, so that set alone decides: listing all
    // the root's contractions for each collator cost more than the rest of its set-up.
    bool shortcuts = true;
    status = U_ZERO_ERROR;
    USet* tailored = ucol_getTailoredSet(fImpl->fTertiary, &status);
    if (U_SUCCESS(status) && tailored != nullptr) {
        int32_t count = uset_getItemCount(tailored);
        UChar buffer[64];
        for (int32_t i = 0; i < count && shortcuts; ++i) {
            UChar32 start, end;
            status = U_ZERO_ERROR;
            int32_t len = uset_getItem(tailored, i, &start, &end, buffer, 64, &status);
            if (len > 0) {
                bool allASCII = true;
                for (int32_t k = 0; k < len; ++k)
                    allASCII = allASCII && buffer[k] < 0x80;
                if (allASCII)
                    shortcuts = false;
            } else if (len == 0) {
                for (UChar32 c = start; c <= end && c < 0x80 && shortcuts; ++c)
                    if (CollatorIsPlainASCII(UniChar(c)))
                        shortcuts = false;
            } else {
                shortcuts = false;  // a string too long for the buffer: decide nothing on it
            }
        }
        uset_close(tailored);
    } else {
        shortcuts = false;
    }

    // A plain character that weighs nothing would break the shortcuts: it has no primary element
    // exactly when its primary sort key is empty (the key is then its terminating zero alone).
    for (UniChar c = 0; c < 0x80 && shortcuts; ++c) {
        if (!CollatorIsPlainASCII(c))
            continue;
        uint8_t key[32];
        const int32_t size = ucol_getSortKey(fImpl->fPrimary, &c, 1, key, int32_t(sizeof key));
        if (size <= 1 || key[0] == 0)
            shortcuts = false;
    }
    fImpl->fASCIIShortcuts = shortcuts;
}

VCollator::~VCollator() = default;

bool VCollator::HasASCIIShortcuts() const
{
    return fImpl->fASCIIShortcuts;
}

CompareResult VCollator::CompareString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                                       bool diacritical) const
{
    if (length1 == length2 && (text1 == text2 || std::char_traits<UniChar>::compare(text1, text2, size_t(length1)) == 0))
        return CR_EQUAL;
    UCollationResult r = ucol_strcoll(fImpl->For(diacritical), text1, length1, text2, length2);
    return r == UCOL_LESS ? CR_SMALLER : (r == UCOL_GREATER ? CR_BIGGER : CR_EQUAL);
}

bool VCollator::EqualString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2, bool diacritical) const
{
    if (fImpl->fASCIIShortcuts && CollatorAllPlainASCII(text1, length1) && CollatorAllPlainASCII(text2, length2)) {
        if (length1 != length2)
            return false;
        for (VIndex i = 0; i < length1; ++i) {
            UniChar a = text1[i], b = text2[i];
            if (a != b && (diacritical || CollatorFoldASCII(a) != CollatorFoldASCII(b)))
                return false;
        }
        return true;
    }
    if (length1 == length2 && std::char_traits<UniChar>::compare(text1, text2, size_t(length1)) == 0)
        return true;
    return ucol_equal(fImpl->For(diacritical), text1, length1, text2, length2) != 0;
}

CompareResult VCollator::CompareString(const VString& text1, const VString& text2, bool diacritical) const
{
    return CompareString(text1.GetCPointer(), text1.GetLength(), text2.GetCPointer(), text2.GetLength(), diacritical);
}

bool VCollator::EqualString(const VString& text1, const VString& text2, bool diacritical) const
{
    return EqualString(text1.GetCPointer(), text1.GetLength(), text2.GetCPointer(), text2.GetLength(), diacritical);
}

bool VCollator::EqualString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                                 bool diacritical) const
{
    const UniChar wild = GetWildChar();
    if (fImpl->fASCIIShortcuts && CollatorAllPlainASCII(text, textLength) && CollatorAllPlainASCII(pattern, patternLength)) {
        std::vector<std::u16string> segments(1);
        for (VIndex i = 0; i < patternLength; ++i) {
            if (pattern[i] == wild)
                segments.emplace_back();
            else
                segments.back().push_back(diacritical ? pattern[i] : CollatorFoldASCII(pattern[i]));
        }
        CollatorASCIIView hay{text, textLength, !diacritical};
        auto equalAt = [&](const std::u16string& seg, VIndex at) {
            for (size_t k = 0; k < seg.size(); ++k)
                if (hay.At(at + VIndex(k)) != seg[k])
                    return false;
            return true;
        };
        auto find = [&](const std::u16string& seg, VIndex from, VIndex limit) {
            return CollatorFindASCII(hay, from, limit, CollatorASCIIView{seg.data(), VIndex(seg.size()), false});
        };
        return CollatorMatchSegments(textLength, segments, find, equalAt);
    }

    CollatorElements textKeys;
    fImpl->Elements(text, textLength, diacritical, textKeys);
    std::vector<CollatorElements> segments(1);
    VIndex segmentStart = 0;
    for (VIndex i = 0; i <= patternLength; ++i) {
        if (i == patternLength || pattern[i] == wild) {
            fImpl->Elements(pattern + segmentStart, i - segmentStart, diacritical, segments.back());
            if (i < patternLength)
                segments.emplace_back();
            segmentStart = i + 1;
        }
    }
    auto equalAt = [&](const CollatorElements& seg, VIndex at) { return CollatorKeysEqualAt(textKeys, seg, at); };
    auto find = [&](const CollatorElements& seg, VIndex from, VIndex limit) { return CollatorFindKeys(textKeys, seg, from, limit); };
    return CollatorMatchSegments(VIndex(textKeys.size()), segments, find, equalAt);
}

CompareResult VCollator::CompareString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                            VIndex patternLength, bool diacritical) const
{
    if (EqualString_Like(text, textLength, pattern, patternLength, diacritical))
        return CR_EQUAL;
    // No match: order as if the wild character sorted after everything. Up to the first wild
    // character the pattern is plain text; a text that begins with that part then meets the wild
    // character, which is bigger than whatever the text holds there.
    VIndex head = 0;
    while (head < patternLength && pattern[head] != GetWildChar())
        ++head;
    if (head == patternLength)
        return CompareString(text, textLength, pattern, patternLength, diacritical);
    if (BeginsWithString(text, textLength, pattern, head, diacritical))
        return CR_SMALLER;
    CompareResult r = CompareString(text, textLength, pattern, head, diacritical);
    return r == CR_EQUAL ? CR_SMALLER : r;
}

bool VCollator::EqualString_Like(const VString& text, const VString& pattern, bool diacritical) const
{
    return EqualString_Like(text.GetCPointer(), text.GetLength(), pattern.GetCPointer(), pattern.GetLength(), diacritical);
}

CompareResult VCollator::CompareString_Like(const VString& text, const VString& pattern, bool diacritical) const
{
    return CompareString_Like(text.GetCPointer(), text.GetLength(), pattern.GetCPointer(), pattern.GetLength(), diacritical);
}

bool VCollator::BeginsWithString(const UniChar* text, VIndex textLength, const UniChar* prefix, VIndex prefixLength,
                                 bool diacritical, VIndex* outMatchedLength) const
{
    if (fImpl->fASCIIShortcuts && CollatorAllPlainASCII(text, textLength) && CollatorAllPlainASCII(prefix, prefixLength)) {
        if (prefixLength > textLength)
            return false;
        for (VIndex i = 0; i < prefixLength; ++i) {
            UniChar a = text[i], b = prefix[i];
            if (a != b && (diacritical || CollatorFoldASCII(a) != CollatorFoldASCII(b)))
                return false;
        }
        if (outMatchedLength)
            *outMatchedLength = prefixLength;
        return true;
    }
    CollatorElements textKeys, prefixKeys;
    fImpl->Elements(text, textLength, diacritical, textKeys);
    fImpl->Elements(prefix, prefixLength, diacritical, prefixKeys);
    if (!CollatorKeysEqualAt(textKeys, prefixKeys, 0))
        return false;
    if (outMatchedLength)
        *outMatchedLength = prefixKeys.empty() ? 0 : textKeys[prefixKeys.size() - 1].fEnd;
    return true;
}

bool VCollator::EndsWithString(const UniChar* text, VIndex textLength, const UniChar* suffix, VIndex suffixLength,
                               bool diacritical, VIndex* outMatchedLength) const
{
    if (fImpl->fASCIIShortcuts && CollatorAllPlainASCII(text, textLength) && CollatorAllPlainASCII(suffix, suffixLength)) {
        if (suffixLength > textLength)
            return false;
        const UniChar* tail = text + textLength - suffixLength;
        for (VIndex i = 0; i < suffixLength; ++i) {
            UniChar a = tail[i], b = suffix[i];
            if (a != b && (diacritical || CollatorFoldASCII(a) != CollatorFoldASCII(b)))
                return false;
        }
        if (outMatchedLength)
            *outMatchedLength = suffixLength;
        return true;
    }
    CollatorElements textKeys, suffixKeys;
    fImpl->Elements(text, textLength, diacritical, textKeys);
    fImpl->Elements(suffix, suffixLength, diacritical, suffixKeys);
    VIndex at = VIndex(textKeys.size()) - VIndex(suffixKeys.size());
    if (!CollatorKeysEqualAt(textKeys, suffixKeys, at))
        return false;
    if (outMatchedLength)
        *outMatchedLength = suffixKeys.empty() ? 0 : textLength - textKeys[size_t(at)].fStart;
    return true;
}

VIndex VCollator::FindString(const UniChar* text, VIndex textLength, VIndex start, const UniChar* pattern,
                             VIndex patternLength, bool diacritical, VIndex* outMatchedLength) const
{
    if (start < 1)
        start = 1;
    if (outMatchedLength)
        *outMatchedLength = 0;
    if (start > textLength + 1)
        return 0;
    if (patternLength == 0)
        return start;
    if (fImpl->fASCIIShortcuts && CollatorAllPlainASCII(pattern, patternLength)) {
        // Search first, then check only the part of the text the answer depends on: when the text
        // up to the end of the match is plain ASCII, each of its characters is one collation
        // element, so no match made of other characters can come earlier. Checking the whole text
        // first would read all of it on every search.
        VIndex found = CollatorFindASCII(CollatorASCIIView{text, textLength, !diacritical}, start - 1, textLength,
                                         CollatorASCIIView{pattern, patternLength, !diacritical});
        if (CollatorAllPlainASCII(text, found < 0 ? textLength : found + patternLength)) {
            if (found < 0)
                return 0;
            if (outMatchedLength)
                *outMatchedLength = patternLength;
            return found + 1;
        }
    }
    CollatorElements textKeys, patternKeys;
    fImpl->Elements(text, textLength, diacritical, textKeys);
    fImpl->Elements(pattern, patternLength, diacritical, patternKeys);
    if (patternKeys.empty())
        return start;  // a pattern of ignorable characters matches anywhere
    VIndex first = 0;
    while (first < VIndex(textKeys.size()) && textKeys[size_t(first)].fStart < start - 1)
        ++first;
    VIndex found = CollatorFindKeys(textKeys, patternKeys, first, VIndex(textKeys.size()));
    if (found < 0)
        return 0;
    VIndex matchStart = textKeys[size_t(found)].fStart;
    if (outMatchedLength)
        *outMatchedLength = textKeys[size_t(found) + patternKeys.size() - 1].fEnd - matchStart;
    return matchStart + 1;
}

uLONG VCollator::GetHashValue(const UniChar* text, VIndex length) const
{
    // One multiply-and-shift round per element; not stored anywhere, so free to change.
    uint64_t hash = 0x84222325CBF29CE4ull;
    auto mix = [&hash](uint32_t key) {
        hash = (hash ^ key) * 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 29;
    };
    if (fImpl->fASCIIShortcuts && CollatorAllPlainASCII(text, length)) {
        const std::array<std::vector<uint32_t>, 128>& primaries = fImpl->ASCIIPrimaries();
        for (VIndex i = 0; i < length; ++i)
            for (uint32_t key : primaries[text[i]])
                mix(key);
    } else {
        CollatorElements keys;
        fImpl->Elements(text, length, false, keys);
        for (const CollatorElement& e : keys)
            mix(e.fKey);
    }
    return uLONG(hash ^ (hash >> 32));
}

void VCollator::GetSortKey(const UniChar* text, VIndex length, bool diacritical, std::string& outKey) const
{
    UCollator* coll = fImpl->For(diacritical);
    outKey.resize(size_t(length) * 4 + 16);
    int32_t n = ucol_getSortKey(coll, text, length, reinterpret_cast<uint8_t*>(outKey.data()), int32_t(outKey.size()));
    if (n > int32_t(outKey.size())) {
        outKey.resize(size_t(n));
        n = ucol_getSortKey(coll, text, length, reinterpret_cast<uint8_t*>(outKey.data()), n);
    }
    outKey.resize(n > 0 ? size_t(n - 1) : 0);  // without the terminating zero
}

}  // namespace qov
