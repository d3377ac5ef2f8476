#include "app/menus/legacy/BGString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/intl/VTextConverters.h"
#include "platform/fundo/strings/VString.h"
#include "resources/localization/VZqLocalizationManager.h"

using qov::UniChar;

namespace {

struct EmptyBlock {
    BGStringData fHeader;
    UniChar fZero[2];
};
EmptyBlock sEmpty = {{-1, 0, 0}, {0, 0}};

int32_t UniLength(const UniChar* inText)
{
    int32_t n = 0;
    if (inText != nullptr)
        while (inText[n] != 0)
            ++n;
    return n;
}

int32_t CapacityFor(int32_t inCount)
{
    if (inCount <= 63)
        return 64;
    if (inCount <= 127)
        return 128;
    if (inCount <= 255)
        return 256;
    if (inCount <= 511)
        return 512;
    return int32_t(int64_t(inCount) * 12 / 10 - 1);
}

qov::VCollator* CurrentCollator()
{
    qov::VIntlMgr* mgr = qov::VIntlMgr::GetCurrent();
    if (mgr == nullptr)
        mgr = qov::VIntlMgr::GetDefaultMgr();
    return mgr != nullptr ? mgr->GetCollator() : nullptr;
}

// The first match of the pattern at or after inStart ignoring case: its index and length, or -1.
int32_t FindNoCaseIn(const UniChar* inText, int32_t inLength, int32_t inStart, const UniChar* inPattern,
                     int32_t inPatternLength, int32_t* outMatched)
{
    qov::VCollator* collator = CurrentCollator();
    if (collator == nullptr)
        return -1;
    qov::VIndex matched = inPatternLength;
    qov::VIndex pos = collator->FindString(inText, inLength, inStart + 1, inPattern, inPatternLength, false, &matched);
    if (pos <= 0)
        return -1;
    if (outMatched != nullptr)
        *outMatched = matched > 0 ? matched : inPatternLength;
    return pos - 1;
}

}  // namespace

BGStringData* const _afxInitData = &sEmpty.fHeader;
const UniChar* const _afxPchNil = sEmpty.fZero;

BGString::BGString() : fChars(sEmpty.fZero) {}

BGString::BGString(const BGString& inOther) : fChars(sEmpty.fZero)
{
    if (inOther.Data()->fRefs >= 0) {
        fChars = inOther.fChars;
        ++Data()->fRefs;
    }
}

BGString::BGString(const UniChar* inText) : fChars(sEmpty.fZero)
{
    AssignCopy(UniLength(inText), inText);
}

BGString::BGString(const char* inMacText) : fChars(sEmpty.fZero)
{
    if (inMacText != nullptr)
        FromMacBytes(inMacText, int32_t(std::strlen(inMacText)));
}

BGString::~BGString()
{
    Release(Data());
}

void BGString::Release(BGStringData* inData)
{
    if (inData == nullptr || inData == _afxInitData)
        return;
    if (inData->fRefs <= 1)
        std::free(inData);
    else
        --inData->fRefs;
}

void BGString::Release()
{
    Release(Data());
    fChars = sEmpty.fZero;
}

void BGString::Empty()
{
    Release();
}

void BGString::AllocBuffer(int32_t inCount)
{
    if (inCount <= 0) {
        fChars = sEmpty.fZero;
        return;
    }
    int32_t capacity = CapacityFor(inCount);
    size_t bytes = sizeof(BGStringData) + size_t(capacity + 1) * sizeof(UniChar) + 2;
    auto* data = static_cast<BGStringData*>(std::malloc(bytes));
    if (data == nullptr)
        throw std::bad_alloc();
    data->fRefs = 1;
    data->fLength = inCount;
    data->fCapacity = capacity;
    data->Chars()[inCount] = 0;
    fChars = data->Chars();
}

void BGString::AllocCopy(BGString& outDest, int32_t inCount, int32_t inStart) const
{
    if (inCount <= 0) {
        outDest.Release();
        return;
    }
    outDest.AllocBeforeWrite(inCount);
    std::memcpy(outDest.fChars, fChars + inStart, size_t(inCount) * sizeof(UniChar));
    outDest.Data()->fLength = inCount;
    outDest.fChars[inCount] = 0;
}

BGString& BGString::operator=(const BGString& inOther)
{
    if (fChars == inOther.fChars)
        return *this;
    if (inOther.Data() == _afxInitData) {
        if (Data()->fRefs == 1) {
            Data()->fLength = 0;
            fChars[0] = 0;
        } else {
            Release();
        }
        return *this;
    }
    BGStringData* old = Data();
    fChars = inOther.fChars;
    ++Data()->fRefs;
    Release(old);
    return *this;
}

BGString& BGString::operator=(const UniChar* inText)
{
    AssignCopy(UniLength(inText), inText);
    return *this;
}

BGString& BGString::operator=(UniChar inChar)
{
    AssignCopy(1, &inChar);
    return *this;
}

void BGString::AssignCopy(int32_t inCount, const UniChar* inText)
{
    if (inCount <= 0 || inText == nullptr) {
        if (Data()->fRefs == 1) {
            Data()->fLength = 0;
            fChars[0] = 0;
        } else {
            Release();
        }
        return;
    }
    // The text may lie in our own buffer: copy it aside before the buffer can change.
    std::u16string copy(inText, size_t(inCount));
    AllocBeforeWrite(inCount);
    std::memcpy(fChars, copy.data(), size_t(inCount) * sizeof(UniChar));
    Data()->fLength = inCount;
    fChars[inCount] = 0;
}

static int32_t ConvertBytes(BGString& ioString, const char* inBytes, int32_t inCount, qov::CharSet inCharSet)
{
    qov::VString text;
    if (inBytes != nullptr && inCount > 0)
        qov::VTextConverters::Get().ConvertToVString(inBytes, qov::VSize(inCount), inCharSet, text);
    ioString.AllocBeforeWrite(2 * std::max(inCount, 0) + 40);
    ioString.AssignCopy(text.GetLength(), text.GetCPointer());
    return ioString.GetLength();
}

int32_t BGString::FromAnsiBytes(const char* inBytes, int32_t inCount)
{
    return ConvertBytes(*this, inBytes, inCount, qov::VTC_Win32Ansi);
}

int32_t BGString::FromMacBytes(const char* inBytes, int32_t inCount)
{
    return ConvertBytes(*this, inBytes, inCount, qov::VTC_MacOSAnsi);
}

void BGString::CopyBeforeWrite()
{
    BGStringData* old = Data();
    if (old->fRefs <= 1)
        return;
    --old->fRefs;
    AllocBuffer(old->fLength);
    std::memcpy(fChars, old->Chars(), size_t(old->fLength) * sizeof(UniChar));
}

void BGString::AllocBeforeWrite(int32_t inCount)
{
    BGStringData* data = Data();
    if (data->fRefs == 1 && inCount <= data->fCapacity)
        return;
    Release();
    AllocBuffer(inCount);
    Data()->fLength = 0;
    fChars[0] = 0;
}

void BGString::ConcatInPlace(int32_t inCount, const UniChar* inText)
{
    if (inCount <= 0 || inText == nullptr)
        return;
    BGStringData* old = Data();
    int32_t length = old->fLength;
    if (old->fRefs == 1 && length + inCount <= old->fCapacity) {
        std::memmove(fChars + length, inText, size_t(inCount) * sizeof(UniChar));
        old->fLength = length + inCount;
        fChars[length + inCount] = 0;
        return;
    }
    AllocBuffer(length + inCount);
    std::memcpy(fChars, old->Chars(), size_t(length) * sizeof(UniChar));
    std::memcpy(fChars + length, inText, size_t(inCount) * sizeof(UniChar));
    Release(old);   // after the copy: the text may have been ours
}

BGString& BGString::operator+=(const BGString& inOther)
{
    BGString keep(inOther);   // the other may be this string
    ConcatInPlace(keep.GetLength(), keep.fChars);
    return *this;
}

BGString& BGString::operator+=(UniChar inChar)
{
    ConcatInPlace(1, &inChar);
    return *this;
}

BGString& BGString::operator+=(const char* inAnsiText)
{
    BGString text;
    if (inAnsiText != nullptr)
        text.FromAnsiBytes(inAnsiText, int32_t(std::strlen(inAnsiText)));
    ConcatInPlace(text.GetLength(), text.fChars);
    return *this;
}

BGString operator+(const BGString& a, const BGString& b)
{
    BGString result;
    result.AllocBeforeWrite(a.GetLength() + b.GetLength());
    result.ConcatInPlace(a.GetLength(), a.fChars);
    result.ConcatInPlace(b.GetLength(), b.fChars);
    return result;
}

int32_t BGString::Find(UniChar inChar, int32_t inStart) const
{
    int32_t length = GetLength();
    if (inStart < 0)
        inStart = 0;
    for (int32_t i = inStart; i < length; ++i)
        if (fChars[i] == inChar)
            return i;
    return -1;
}

int32_t BGString::FindNoCase(const UniChar* inPattern, int32_t inStart) const
{
    int32_t length = GetLength();
    if (inStart > length)
        return -1;
    int32_t patternLength = UniLength(inPattern);
    if (patternLength == 0)
        return 0;
    if (inStart == length)
        return -1;
    return FindNoCaseIn(fChars, length, std::max(inStart, 0), inPattern, patternLength, nullptr);
}

int32_t BGString::Insert(int32_t inIndex, UniChar inChar)
{
    CopyBeforeWrite();
    BGStringData* data = Data();
    int32_t length = data->fLength;
    inIndex = std::clamp(inIndex, 0, length);
    if (data == _afxInitData || length + 1 > data->fCapacity) {
        AllocBuffer(length + 1);
        std::memcpy(fChars, data->Chars(), size_t(length) * sizeof(UniChar));
        Release(data);
    }
    std::memmove(fChars + inIndex + 1, fChars + inIndex, size_t(length - inIndex) * sizeof(UniChar));
    fChars[inIndex] = inChar;
    Data()->fLength = length + 1;
    fChars[length + 1] = 0;
    return length + 1;
}

int32_t BGString::Delete(int32_t inIndex, int32_t inCount)
{
    if (inIndex < 0)
        inIndex = 0;
    int32_t length = GetLength();
    if (inCount > 0 && inIndex < length) {
        CopyBeforeWrite();
        inCount = std::min(inCount, length - inIndex);
        std::memmove(fChars + inIndex, fChars + inIndex + inCount,
                     size_t(length - inIndex - inCount + 1) * sizeof(UniChar));
        Data()->fLength = length - inCount;
    }
    return length;
}

int32_t BGString::FindPattern(const UniChar* inPattern, int32_t inPatternLength, int32_t inStart, bool inNoCase) const
{
    int32_t length = GetLength();
    if (inNoCase)
        return FindNoCaseIn(fChars, length, inStart, inPattern, inPatternLength, nullptr);
    // Walks the whole length, zero characters included.
    auto found = std::search(fChars + inStart, fChars + length, inPattern, inPattern + inPatternLength);
    return found == fChars + length ? -1 : int32_t(found - fChars);
}

int32_t BGString::DoReplace(const UniChar* inOld, const UniChar* inNew, bool inNoCase)
{
    int32_t oldLength = UniLength(inOld);
    int32_t length = GetLength();
    if (oldLength == 0 || length == 0)
        return 0;
    int32_t newLength = UniLength(inNew);
    std::vector<std::pair<int32_t, int32_t>> matches;   // index, matched length
    for (int32_t from = 0; from < length;) {
        int32_t matched = oldLength;
        int32_t at = inNoCase ? FindNoCaseIn(fChars, length, from, inOld, oldLength, &matched)
                              : FindPattern(inOld, oldLength, from, false);
        if (at < 0)
            break;
        matches.emplace_back(at, matched);
        from = at + std::max(matched, 1);
    }
    if (matches.empty())
        return 0;
    std::u16string result;
    int32_t from = 0;
    for (auto [at, matched] : matches) {
        result.append(fChars + from, size_t(at - from));
        result.append(inNew, size_t(newLength));
        from = at + matched;
    }
    result.append(fChars + from, size_t(length - from));
    CopyBeforeWrite();
    AssignCopy(int32_t(result.size()), result.data());
    return int32_t(matches.size());
}

int32_t BGString::Replace(const UniChar* inOld, const UniChar* inNew)
{
    return DoReplace(inOld, inNew, false);
}

int32_t BGString::Replace(const char* inOldMac, const char* inNewMac)
{
    BGString oldText(inOldMac), newText(inNewMac);
    return DoReplace(oldText.fChars, newText.fChars, false);
}

int32_t BGString::ReplaceNoCase(const UniChar* inOld, const UniChar* inNew)
{
    return DoReplace(inOld, inNew, true);
}

BGString BGString::Mid(int32_t inStart) const
{
    return Mid(inStart, GetLength());
}

BGString BGString::Mid(int32_t inStart, int32_t inCount) const
{
    int32_t length = GetLength();
    inStart = std::clamp(inStart, 0, length);
    inCount = std::clamp(inCount, 0, length - inStart);
    if (inStart == 0 && inCount == length)
        return *this;
    BGString result;
    AllocCopy(result, inCount, inStart);
    return result;
}

BGString BGString::Left(int32_t inCount) const
{
    return Mid(0, inCount);
}

BGString BGString::Right(int32_t inCount) const
{
    int32_t length = GetLength();
    inCount = std::clamp(inCount, 0, length);
    return Mid(length - inCount, inCount);
}

void BGString::TrimLeft()
{
    int32_t length = GetLength();
    int32_t skip = 0;
    while (skip < length && std::iswspace(wint_t(fChars[skip])))
        ++skip;
    if (skip > 0)
        Delete(0, skip);
}

uint8_t BGString::ToMacPString(uint8_t* outText, int32_t inSize) const
{
    if (outText == nullptr || inSize <= 0)
        return 0;
    std::string bytes;
    qov::VTextConverters::Get().ConvertFromVString(qov::VString(fChars, GetLength()), qov::VTC_MacOSAnsi, bytes);
    size_t count = std::min<size_t>({bytes.size(), size_t(inSize - 1), 255});
    outText[0] = uint8_t(count);
    std::memcpy(outText + 1, bytes.data(), count);
    return uint8_t(count);
}

void BGString::gs(int32_t inList, int32_t inIndex)
{
    if (inIndex <= 0)
        return;
    qov::VString text;
    LocalizeZqString(long(inList), long(inIndex), text);
    AssignCopy(text.GetLength(), text.GetCPointer());
}

int32_t BGString::FindTag(int32_t inStart, const UniChar* inName, int32_t* outLength, bool inClosing,
                          int32_t* outNumber, bool inCommentForm) const
{
    std::u16string pattern = inCommentForm ? u"<!--" : u"<";
    if (inClosing)
        pattern += u'/';
    if (inName != nullptr)
        pattern.append(inName, size_t(UniLength(inName)));
    int32_t patternLength = int32_t(pattern.size());
    int32_t length = GetLength();
    if (outLength != nullptr)
        *outLength = 0;
    if (outNumber != nullptr)
        *outNumber = 0;
    for (int32_t from = inStart;;) {
        int32_t at = FindNoCase(pattern.c_str(), from);
        if (at < 0)
            return -1;
        int32_t p = at + patternLength;
        bool numberMode = false, rejected = false;
        int32_t number = 0;
        for (; p < length; ++p) {
            UniChar c = fChars[p];
            if (c == u';') {
                if (numberMode) {
                    rejected = true;
                    break;
                }
                numberMode = true;
            } else if (c >= u'0' && c <= u'9') {
                if (!numberMode) {
                    rejected = true;
                    break;
                }
                number = number * 10 + (c - u'0');
            } else {
                break;
            }
        }
        if (!rejected && inCommentForm) {
            if (p + 1 < length && fChars[p] == u'-' && fChars[p + 1] == u'-')
                p += 2;
            else
                rejected = true;
        }
        if (!rejected && p < length && fChars[p] == u'>') {
            if (outLength != nullptr)
                *outLength = p - at + 1;
            if (outNumber != nullptr)
                *outNumber = number;
            return at;
        }
        from = at + 1;
    }
}

int32_t BGString::FindTagContent(int32_t inStart, const UniChar* inName, int32_t* outNumber, BGString& outText,
                                 bool inCommentForm) const
{
    outText.Empty();
    int32_t openLength = 0, closeLength = 0;
    int32_t open = FindTag(inStart, inName, &openLength, false, outNumber, inCommentForm);
    if (open < 0)
        return -1;
    int32_t close = FindTag(open + openLength, inName, &closeLength, true, nullptr, inCommentForm);
    if (close < 0)
        return -2;
    outText = Mid(open + openLength, close - open - openLength);
    return close + closeLength;
}

int BGstrcmp(const UniChar* a, const UniChar* b)
{
    for (size_t i = 0;; ++i) {
        uint16_t ca = uint16_t(a[i]), cb = uint16_t(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

const UniChar* BGstrstr(const UniChar* inText, const UniChar* inPattern)
{
    int32_t patternLength = UniLength(inPattern);
    if (patternLength == 0)
        return inText;
    int32_t length = UniLength(inText);
    const UniChar* found = std::search(inText, inText + length, inPattern, inPattern + patternLength);
    return found == inText + length ? nullptr : found;
}

const UniChar* BGstrstrNoCase(const UniChar* inText, const UniChar* inPattern)
{
    int32_t patternLength = UniLength(inPattern);
    if (patternLength == 0)
        return inText;
    int32_t at = FindNoCaseIn(inText, UniLength(inText), 0, inPattern, patternLength, nullptr);
    return at < 0 ? nullptr : inText + at;
}

bool wCPEqualString(const char* inCString, const uint8_t* inPString)
{
    size_t cLength = inCString != nullptr ? std::strlen(inCString) : 0;
    size_t pLength = inPString != nullptr ? inPString[0] : 0;
    return cLength == pLength && (cLength == 0 || std::memcmp(inCString, inPString + 1, cLength) == 0);
}
