// Reading SQLite pages, cells and records straight from the file's bytes, every offset checked.
#include "platform/dbzq/maintenance/VDBZqPageReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/strings/VString.h"

namespace dbzq {

using namespace qov;

namespace {

constexpr uint32_t kPageReaderMinPageSize = 512;
constexpr uint32_t kPageReaderMaxPageSize = 65536;
// Pages looked at per candidate size when the header is lost: enough to tell the sizes apart.
constexpr uint32_t kPageReaderGuessSample = 4096;

uint32_t PageReaderBE16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t PageReaderBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A varint within inAvail bytes; false when it runs past them.
bool PageReaderVarint(const uint8_t* inBytes, size_t inAvail, uint64_t& outValue, size_t& outLength)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 9; ++i) {
        if (i >= inAvail)
            return false;
        if (i == 8) {
            outValue = (v << 8) | inBytes[i];
            outLength = 9;
            return true;
        }
        v = (v << 7) | (inBytes[i] & 0x7F);
        if ((inBytes[i] & 0x80) == 0) {
            outValue = v;
            outLength = i + 1;
            return true;
        }
    }
    return false;
}

// The byte size of a value of a serial type; false for the reserved types 10 and 11.
bool PageReaderSerialSize(uint64_t inType, uint64_t& outSize)
{
    static const uint8_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (inType <= 9)
        outSize = kSizes[inType];
    else if (inType >= 12)
        outSize = (inType - 12) / 2;
    else
        return false;
    return true;
}

void PageReaderAppendUTF8(uint32_t inCode, std::string& ioOut)
{
    if (inCode < 0x80)
        ioOut += char(inCode);
    else if (inCode < 0x800) {
        ioOut += char(0xC0 | (inCode >> 6));
        ioOut += char(0x80 | (inCode & 0x3F));
    } else if (inCode < 0x10000) {
        ioOut += char(0xE0 | (inCode >> 12));
        ioOut += char(0x80 | ((inCode >> 6) & 0x3F));
        ioOut += char(0x80 | (inCode & 0x3F));
    } else {
        ioOut += char(0xF0 | (inCode >> 18));
        ioOut += char(0x80 | ((inCode >> 12) & 0x3F));
        ioOut += char(0x80 | ((inCode >> 6) & 0x3F));
        ioOut += char(0x80 | (inCode & 0x3F));
    }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool PageReaderValidUTF8(const uint8_t* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        uint8_t c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t code;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            code = c & 0x07;
        } else
            return false;
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kMin[len] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace

VDBZqPageReader::~VDBZqPageReader() { Close(); }

void VDBZqPageReader::Close()
{
    fFile.Close();   // never closed here: the process may have the file open
    if (fLogFD >= 0)
        ::close(fLogFD);
    fFD = fLogFD = -1;
    fLogPages.clear();
    fLogPageSize = fLogPageCount = 0;
}

bool VDBZqPageReader::_ReadAt(int inFD, int64_t inFileSize, int64_t inOffset, void* outBytes, size_t inSize)
{
    if (inFD < 0 || inOffset < 0 || inOffset + int64_t(inSize) > inFileSize)
        return false;
    size_t done = 0;
    while (done < inSize) {
        ssize_t n = ::pread(inFD, static_cast<char*>(outBytes) + done, inSize - done, off_t(inOffset + int64_t(done)));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

VError VDBZqPageReader::Open(const std::string& inPath)
{
    Close();
    fFD = fFile.Open(inPath);
    struct stat st {};
    if (fFD < 0 || ::fstat(fFD, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE, VString(inPath.c_str()));
    }
    fFileSize = st.st_size;
    fHeaderSound = false;
    _ReadLog(inPath);
    // The header is page 1's: the log's copy when it has one.
    uint8_t header[100];
    auto logged = fLogPages.find(1);
    bool headerRead = logged != fLogPages.end() ? _ReadAt(fLogFD, fLogSize, logged->second, header, sizeof(header))
                                                : _ReadAt(fFD, fFileSize, 0, header, sizeof(header));
    if (headerRead && std::memcmp(header, "SQLite format 3", 16) == 0) {
        uint32_t size = PageReaderBE16(header + 16);
        if (size == 1)
            size = kPageReaderMaxPageSize;
        uint32_t reserved = header[20];
        bool power = size >= kPageReaderMinPageSize && size <= kPageReaderMaxPageSize && (size & (size - 1)) == 0;
        if (power && size - reserved >= 480 && (fLogPageSize == 0 || fLogPageSize == size)) {
            fHeaderSound = true;
            fPageSize = size;
            fUsable = size - reserved;
            fFreelistTrunk = PageReaderBE32(header + 32);
            fFreelistCount = PageReaderBE32(header + 36);
            fHasPointerMap = PageReaderBE32(header + 52) != 0;
            uint32_t encoding = PageReaderBE32(header + 56);
            fEncoding = (encoding >= 1 && encoding <= 3) ? encoding : 1;
        }
    }
    if (!fHeaderSound) {
        fEncoding = 1;
        fFreelistTrunk = fFreelistCount = 0;
        fHasPointerMap = false;
        fPageSize = fLogPageSize ? fLogPageSize : _GuessPageSize();
        fUsable = fPageSize;
    }
    fPageCount = fPageSize ? uint32_t(std::min<int64_t>(fFileSize / fPageSize, UINT32_MAX - 1)) : 0;
    if (fLogPageSize != 0 && fLogPageSize == fPageSize)
        fPageCount = fLogPageCount;   // the file's size as of the last commit
    else {
        fLogPages.clear();
        fLogPageCount = 0;
    }
    if (fPageCount == 0) {
        Close();
        return vThrowError(VE_DBZQ_NOT_AN_ENGINE_FILE, VString(inPath.c_str()));
    }
    return VE_OK;
}

uint32_t VDBZqPageReader::_GuessPageSize()
{
    uint32_t best = 0, bestScore = 0;
    for (uint32_t size = kPageReaderMinPageSize; size <= kPageReaderMaxPageSize; size *= 2) {
        fPageSize = fUsable = size;
        fPageCount = uint32_t(std::min<int64_t>(fFileSize / size, UINT32_MAX - 1));
        uint32_t score = _ScorePageSize(size);
        if (score > bestScore) {
            bestScore = score;
            best = size;
        }
    }
    fPageSize = fUsable = fPageCount = 0;
    return best;
}

// The table pages (sampled) whose last cell ends exactly at the page's end, as SQLite lays them
// out: at a size twice the true one, the cells end in the middle; at half of it, they run past.
uint32_t VDBZqPageReader::_ScorePageSize(uint32_t inPageSize)
{
    uint32_t score = 0;
    std::vector<uint8_t> bytes;
    uint32_t last = std::min(fPageCount, kPageReaderGuessSample);
    for (uint32_t page = 2; page <= last; ++page) {
        if (!ReadPage(page, bytes))
            break;
        PageKind kind = GetPageKind(page, bytes);
        if (kind != kTableLeaf && kind != kTableInterior)
            continue;
        uint32_t cells = PageReaderBE16(&bytes[3]);
        uint32_t header = kind == kTableLeaf ? 8 : 12;
        uint32_t maxEnd = 0;
        for (uint32_t i = 0; i < cells; ++i) {
            uint32_t offset = PageReaderBE16(&bytes[header + 2 * i]);
            uint64_t value;
            size_t len1 = 0, len2 = 0;
            uint64_t end = 0;
            const uint8_t* cell = bytes.data() + offset;
            if (kind == kTableInterior) {
                if (offset + 4 < inPageSize && PageReaderVarint(cell + 4, inPageSize - offset - 4, value, len2))
                    end = offset + 4 + len2;
            } else if (PageReaderVarint(cell, inPageSize - offset, value, len1) &&
                       PageReaderVarint(cell + len1, inPageSize - offset - len1, value, len2)) {
                uint64_t payload = 0;
                PageReaderVarint(cell, inPageSize - offset, payload, len1);
                uint32_t u = inPageSize, x = u - 35, m = ((u - 12) * 32 / 255) - 23;
                uint64_t local = payload;
                if (payload > x) {
                    uint64_t k = m + ((payload - m) % (u - 4));
                    local = k <= x ? k + 4 : m + 4;
                }
                end = offset + len1 + len2 + local;
            }
            maxEnd = uint32_t(std::max<uint64_t>(maxEnd, std::min<uint64_t>(end, UINT32_MAX)));
        }
        if (cells > 0 && maxEnd == inPageSize)
            ++score;
    }
    return score;
}

bool VDBZqPageReader::ReadPage(uint32_t inPage, std::vector<uint8_t>& outBytes) const
{
    if (inPage < 1 || inPage > fPageCount)
        return false;
    outBytes.resize(fPageSize);
    auto logged = fLogPages.find(inPage);
    if (logged != fLogPages.end())
        return _ReadAt(fLogFD, fLogSize, logged->second, outBytes.data(), fPageSize);
    return _ReadAt(fFD, fFileSize, int64_t(inPage - 1) * fPageSize, outBytes.data(), fPageSize);
}

void VDBZqPageReader::_ReadLog(const std::string& inPath)
{
    fLogPages.clear();
    fLogPageSize = fLogPageCount = 0;
    fLogFD = ::open((inPath + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fLogFD < 0 || ::fstat(fLogFD, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fLogFD >= 0)
            ::close(fLogFD);
        fLogFD = -1;
        return;
    }
    fLogSize = st.st_size;
    uint8_t header[32];
    uint32_t magic = 0, size = 0;
    if (_ReadAt(fLogFD, fLogSize, 0, header, sizeof(header))) {
        magic = PageReaderBE32(header);
        size = PageReaderBE32(header + 8);
    }
    bool bigEndian = magic == 0x377F0683;
    if ((magic != 0x377F0682 && !bigEndian) || size < kPageReaderMinPageSize || size > kPageReaderMaxPageSize ||
        (size & (size - 1)) != 0)
        return;
    auto word = [bigEndian](const uint8_t* p) {
        return bigEndian ? PageReaderBE32(p) : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    };
    uint32_t s0 = 0, s1 = 0;
    auto checksum = [&](const uint8_t* p, size_t n) {
        for (size_t i = 0; i + 8 <= n; i += 8) {
            s0 += word(p + i) + s1;
            s1 += word(p + i + 4) + s0;
        }
    };
    checksum(header, 24);
    if (s0 != PageReaderBE32(header + 24) || s1 != PageReaderBE32(header + 28))
        return;
    std::vector<uint8_t> frame(24 + size_t(size));
    std::unordered_map<uint32_t, int64_t> pending;
    for (int64_t offset = 32; offset + int64_t(frame.size()) <= fLogSize; offset += int64_t(frame.size())) {
        if (!_ReadAt(fLogFD, fLogSize, offset, frame.data(), frame.size()) || std::memcmp(&frame[8], header + 16, 8) != 0)
            break;
        checksum(frame.data(), 8);
        checksum(frame.data() + 24, size);
        uint32_t page = PageReaderBE32(frame.data());
        if (s0 != PageReaderBE32(&frame[16]) || s1 != PageReaderBE32(&frame[20]) || page == 0)
            break;
        pending[page] = offset + 24;
        if (uint32_t commit = PageReaderBE32(&frame[4]); commit != 0) {
            for (const auto& [p, o] : pending)
                fLogPages[p] = o;
            pending.clear();
            fLogPageCount = commit;
        }
    }
    if (!fLogPages.empty())
        fLogPageSize = size;
}

VDBZqPageReader::PageKind VDBZqPageReader::GetPageKind(uint32_t inPage, const std::vector<uint8_t>& inBytes) const
{
    uint32_t h = _HeaderOffset(inPage);
    if (inBytes.size() != fPageSize || h + 12 > fUsable)
        return kNotBTree;
    PageKind kind;
    switch (inBytes[h]) {
        case 0x0D: kind = kTableLeaf; break;
        case 0x05: kind = kTableInterior; break;
        case 0x0A: kind = kIndexLeaf; break;
        case 0x02: kind = kIndexInterior; break;
        default: return kNotBTree;
    }
    bool interior = kind == kTableInterior || kind == kIndexInterior;
    uint32_t cells = PageReaderBE16(&inBytes[h + 3]);
    uint32_t content = PageReaderBE16(&inBytes[h + 5]);
    if (content == 0)
        content = 65536;
    uint32_t pointersEnd = h + (interior ? 12 : 8) + 2 * cells;
    if (pointersEnd > fUsable || content > fUsable || (cells > 0 && content < pointersEnd))
        return kNotBTree;
    if (interior) {
        uint32_t right = PageReaderBE32(&inBytes[h + 8]);
        if (right < 1 || right > fPageCount)
            return kNotBTree;
    }
    for (uint32_t i = 0; i < cells; ++i) {
        uint32_t offset = PageReaderBE16(&inBytes[h + (interior ? 12 : 8) + 2 * i]);
        if (offset < pointersEnd || offset >= fUsable)
            return kNotBTree;
    }
    return kind;
}

bool VDBZqPageReader::GetChildren(uint32_t inPage, const std::vector<uint8_t>& inBytes,
                                  std::vector<uint32_t>& outChildren) const
{
    outChildren.clear();
    if (GetPageKind(inPage, inBytes) != kTableInterior)
        return false;
    uint32_t h = _HeaderOffset(inPage);
    uint32_t cells = PageReaderBE16(&inBytes[h + 3]);
    for (uint32_t i = 0; i < cells; ++i) {
        uint32_t offset = PageReaderBE16(&inBytes[h + 12 + 2 * i]);
        if (offset + 4 > fUsable)
            continue;
        uint32_t child = PageReaderBE32(&inBytes[offset]);
        if (child >= 1 && child <= fPageCount)
            outChildren.push_back(child);
    }
    outChildren.push_back(PageReaderBE32(&inBytes[h + 8]));
    return true;
}

void VDBZqPageReader::ReadLeafCells(uint32_t inPage, const std::vector<uint8_t>& inBytes,
                                    const std::function<void(RawFileRecord&)>& inEach, uint32_t& outBadCells) const
{
    outBadCells = 0;
    if (GetPageKind(inPage, inBytes) != kTableLeaf)
        return;
    uint32_t h = _HeaderOffset(inPage);
    uint32_t cells = PageReaderBE16(&inBytes[h + 3]);
    RawFileRecord record;
    for (uint32_t i = 0; i < cells; ++i) {
        uint32_t offset = PageReaderBE16(&inBytes[h + 8 + 2 * i]);
        if (_DecodeCell(inBytes, offset, record))
            inEach(record);
        else
            ++outBadCells;
    }
}

bool VDBZqPageReader::_DecodeCell(const std::vector<uint8_t>& inBytes, uint32_t inOffset, RawFileRecord& outRecord) const
{
    const uint32_t u = fUsable;
    uint64_t payloadSize, rowid;
    size_t len1, len2;
    if (inOffset >= u || !PageReaderVarint(&inBytes[inOffset], u - inOffset, payloadSize, len1))
        return false;
    if (inOffset + len1 >= u || !PageReaderVarint(&inBytes[inOffset + len1], u - inOffset - len1, rowid, len2))
        return false;
    // A payload cannot be larger than the file that carries it.
    if (payloadSize > uint64_t(fPageCount) * u || payloadSize > (uint64_t(1) << 31))
        return false;
    uint64_t x = u - 35, m = ((u - 12) * 32 / 255) - 23, local = payloadSize;
    if (payloadSize > x) {
        uint64_t k = m + ((payloadSize - m) % (u - 4));
        local = k <= x ? k : m;
    }
    uint64_t start = inOffset + len1 + len2;
    bool overflows = payloadSize > local;
    if (start + local + (overflows ? 4 : 0) > u)
        return false;
    std::vector<uint8_t> payload;
    payload.reserve(size_t(payloadSize));
    payload.insert(payload.end(), inBytes.begin() + ptrdiff_t(start), inBytes.begin() + ptrdiff_t(start + local));
    if (overflows) {
        uint32_t next = PageReaderBE32(&inBytes[size_t(start + local)]);
        std::vector<uint8_t> page;
        // Each page carries U − 4 bytes, so the chain ends (or fails) within this many pages,
        // whatever loops the damaged file holds.
        uint64_t remaining = payloadSize - local;
        while (remaining > 0) {
            if (next < 2 || next > fPageCount || !ReadPage(next, page))
                return false;
            uint64_t take = std::min<uint64_t>(remaining, u - 4);
            payload.insert(payload.end(), page.begin() + 4, page.begin() + ptrdiff_t(4 + take));
            remaining -= take;
            next = PageReaderBE32(page.data());
        }
    }
    outRecord.fRowID = int64_t(rowid);
    return _DecodeRecord(payload, outRecord);
}

bool VDBZqPageReader::_DecodeRecord(const std::vector<uint8_t>& inPayload, RawFileRecord& outRecord) const
{
    const uint8_t* p = inPayload.data();
    size_t n = inPayload.size();
    uint64_t headerSize;
    size_t len;
    if (n == 0 || !PageReaderVarint(p, n, headerSize, len) || headerSize < len || headerSize > n)
        return false;
    std::vector<uint64_t> types;
    size_t pos = len;
    while (pos < headerSize) {
        uint64_t type;
        if (!PageReaderVarint(p + pos, size_t(headerSize) - pos, type, len))
            return false;
        pos += len;
        types.push_back(type);
    }
    outRecord.fValues.resize(types.size());
    size_t data = size_t(headerSize);
    for (size_t c = 0; c < types.size(); ++c) {
        uint64_t size;
        if (!PageReaderSerialSize(types[c], size) || size > n - data)
            return false;
        RawFileValue& value = outRecord.fValues[c];
        value.fBytes.clear();
        value.fTextValid = true;
        uint64_t type = types[c];
        if (type == 0)
            value.fKind = RawFileValue::kNull;
        else if (type >= 1 && type <= 6) {
            int64_t v = (p[data] & 0x80) ? -1 : 0;
            for (uint64_t k = 0; k < size; ++k)
                v = int64_t((uint64_t(v) << 8) | p[data + k]);
            value.fKind = RawFileValue::kInteger;
            value.fInteger = v;
        } else if (type == 7) {
            uint64_t bits = 0;
            for (int k = 0; k < 8; ++k)
                bits = (bits << 8) | p[data + size_t(k)];
            value.fKind = RawFileValue::kReal;
            std::memcpy(&value.fReal, &bits, sizeof(bits));
        } else if (type == 8 || type == 9) {
            value.fKind = RawFileValue::kInteger;
            value.fInteger = type == 9 ? 1 : 0;
        } else if (type % 2 == 0) {
            value.fKind = RawFileValue::kBlob;
            value.fBytes.assign(reinterpret_cast<const char*>(p + data), size_t(size));
        } else {
            value.fKind = RawFileValue::kText;
            _DecodeText(p + data, size_t(size), value);
        }
        data += size_t(size);
    }
    return true;
}

void VDBZqPageReader::_DecodeText(const uint8_t* inBytes, size_t inSize, RawFileValue& outValue) const
{
    if (fEncoding == 1) {
        outValue.fTextValid = PageReaderValidUTF8(inBytes, inSize);
        outValue.fBytes.assign(reinterpret_cast<const char*>(inBytes), inSize);
        return;
    }
    bool little = fEncoding == 2;
    outValue.fTextValid = inSize % 2 == 0;
    for (size_t i = 0; i + 1 < inSize; i += 2) {
        uint32_t unit = little ? (uint32_t(inBytes[i + 1]) << 8) | inBytes[i] : (uint32_t(inBytes[i]) << 8) | inBytes[i + 1];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < inSize) {
            uint32_t low = little ? (uint32_t(inBytes[i + 3]) << 8) | inBytes[i + 2]
                                  : (uint32_t(inBytes[i + 2]) << 8) | inBytes[i + 3];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                PageReaderAppendUTF8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), outValue.fBytes);
                i += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            outValue.fTextValid = false;
            unit = 0xFFFD;
        }
        PageReaderAppendUTF8(unit, outValue.fBytes);
    }
}

void VDBZqPageReader::MarkUnusedPages(std::vector<bool>& ioUnused) const
{
    ioUnused.resize(size_t(fPageCount) + 1, false);
    if (fHasPointerMap) {
        for (uint64_t page = 2; page <= fPageCount; page += fUsable / 5 + 1)
            ioUnused[size_t(page)] = true;
    }
    std::vector<uint8_t> bytes;
    std::vector<bool> seen(size_t(fPageCount) + 1, false);
    uint32_t trunk = fFreelistTrunk;
    while (trunk >= 2 && trunk <= fPageCount && !seen[trunk] && ReadPage(trunk, bytes)) {
        seen[trunk] = true;
        ioUnused[trunk] = true;
        uint32_t leaves = PageReaderBE32(&bytes[4]);
        if (leaves > fUsable / 4 - 2)
            break;
        for (uint32_t i = 0; i < leaves; ++i) {
            uint32_t leaf = PageReaderBE32(&bytes[8 + 4 * i]);
            if (leaf >= 2 && leaf <= fPageCount)
                ioUnused[leaf] = true;
        }
        trunk = PageReaderBE32(&bytes[0]);
    }
}

}  // namespace dbzq
