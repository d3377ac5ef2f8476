// Our own read-only reader of SQLite database files, page by page, for recovering records from files SQLite refuses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dbzq/store/IDBZqStore.h"
#include "platform/fundo/base/VError.h"

namespace dbzq {

/*
** THE SQLITE FILE FORMAT AS READ HERE (format 3; every integer is big-endian)
**
** Header, the first 100 bytes of page 1:
**   0   16  "SQLite format 3\0"
**   16   2  page size: a power of two from 512 to 32768, or 1 for 65536
**   20   1  bytes reserved at the end of each page
**   32   4  first freelist trunk page          36   4  freelist page count
**   52   4  largest root page (non-zero: the file has pointer-map pages)
**   56   4  text encoding: 1 UTF-8, 2 UTF-16 little-endian, 3 UTF-16 big-endian
** Pages are numbered from 1; page n starts at (n − 1) × page size. The usable size U is the page
** size less the reserved bytes. A page cut short by the end of the file does not exist.
**
** B-tree page header (at offset 100 on page 1, at 0 elsewhere): 1 byte type (0x0D table leaf,
** 0x05 table interior, 0x0A index leaf, 0x02 index interior), 2 first freeblock, 2 cell count,
** 2 start of the cell content area (0 stands for 65536), 1 fragmented byte count, then on interior
** pages 4 bytes right-most child. The cell pointer array, 2 bytes per cell, follows the header.
** Table interior cell: 4 bytes left child page, varint key.
** Table leaf cell: varint payload size P, varint rowid, the payload's first L bytes, then (only when
** P > L) the first overflow page on 4 bytes. With X = U − 35, M = ((U − 12) × 32 / 255) − 23 and
** K = M + ((P − M) mod (U − 4)): L = P when P ≤ X, else K when K ≤ X, else M.
** Overflow page: 4 bytes next overflow page (0 on the last), then U − 4 bytes of payload.
** Varint: 1 to 9 bytes, seven bits each with the high bit meaning "more", the ninth byte whole.
** Record (a payload): varint header size (itself included), one varint serial type per column,
** then the values: 0 null, 1 to 6 signed integers of 1, 2, 3, 4, 6 and 8 bytes, 7 an IEEE double,
** 8 the integer 0, 9 the integer 1, even N ≥ 12 a blob of (N − 12) / 2 bytes, odd N ≥ 13 a text of
** (N − 13) / 2 bytes in the file's encoding. A record may hold fewer columns than its table.
** Freelist trunk page: 4 bytes next trunk, 4 bytes leaf count, then the leaf page numbers.
** Pointer-map pages (files with a largest root page) are page 2 and every (U / 5 + 1)-th after it.
**
** The write-ahead log beside the file ("<file>-wal") holds committed pages not yet copied in:
**   header, 32 bytes: 4 magic 0x377F0682 (checksums over little-endian words) or 0x377F0683
**   (big-endian words), 4 version, 4 page size, 4 checkpoint sequence, 4 + 4 salts, 4 + 4 checksum
**   of the first 24 bytes; then frames of a 24-byte header (4 page number, 4 the file's page count
**   after a commit or 0, 4 + 4 salts equal to the header's, 4 + 4 checksum) and one page.
**   The checksum runs over 8-byte steps (s0 += x0 + s1, s1 += x1 + s0), from the header's on
**   through each frame's first 8 bytes and page. The frames up to the last commit whose salts and
**   checksums hold are in force, the latest frame of a page winning; the rest is ignored.
**
** Nothing read is trusted: every offset, count, page number and size is checked against the page
** or the file before use, overflow chains are bounded by the payload they must carry, and walks
** over pages keep a visited set. What fails a check is skipped and counted, never followed.
** When the header is unreadable, the page size is guessed from the pages themselves (the one size
** at which the most table pages have their cells ending exactly at the page's end) and the text
** is taken as UTF-8.
*/

// One value of a record as the file holds it; texts are converted to UTF-8.
struct RawFileValue {
    enum Kind : uint8_t { kNull = 0, kInteger = 1, kReal = 2, kText = 3, kBlob = 4 };
    Kind fKind = kNull;
    int64_t fInteger = 0;
    double fReal = 0;
    std::string fBytes;   // UTF-8 text or blob bytes
    bool fTextValid = true;   // false: a text whose bytes are not valid in the file's encoding
};

struct RawFileRecord {
    int64_t fRowID = 0;
    std::vector<RawFileValue> fValues;
};

class VDBZqPageReader {
public:
    enum PageKind { kNotBTree = 0, kTableLeaf, kTableInterior, kIndexLeaf, kIndexInterior };

    VDBZqPageReader() = default;
    ~VDBZqPageReader();
    VDBZqPageReader(const VDBZqPageReader&) = delete;
    VDBZqPageReader& operator=(const VDBZqPageReader&) = delete;

    // Opens the file read-only and settles the page size: VE_DBZQ_CANNOT_OPEN_FILE when it cannot be
    // read, VE_DBZQ_NOT_AN_ENGINE_FILE when no page size fits it (empty, too short, foreign).
    qov::VError Open(const std::string& inPath);
    void Close();

    // Whether page 1 holds a sound header (then the page size, reserved bytes and encoding come from it).
    bool HeaderIsSound() const { return fHeaderSound; }
    uint32_t GetPageSize() const { return fPageSize; }
    uint32_t GetUsableSize() const { return fUsable; }
    uint32_t CountPages() const { return fPageCount; }
    int64_t GetFileSize() const { return fFileSize; }

    // The page's bytes (GetPageSize of them); false outside the file or on a read error.
    bool ReadPage(uint32_t inPage, std::vector<uint8_t>& outBytes) const;
    // The kind of a page whose header and cell pointer array pass the bounds checks.
    PageKind GetPageKind(uint32_t inPage, const std::vector<uint8_t>& inBytes) const;
    // The children of a table interior page (left children in cell order, then the right-most);
    // false when the page is not a sound table interior page. Child numbers are checked against the file.
    bool GetChildren(uint32_t inPage, const std::vector<uint8_t>& inBytes, std::vector<uint32_t>& outChildren) const;
    // Decodes each cell of a table leaf page; cells that fail a check are skipped and counted in
    // outBadCells. The record is only valid during the call.
    void ReadLeafCells(uint32_t inPage, const std::vector<uint8_t>& inBytes,
                       const std::function<void(RawFileRecord&)>& inEach, uint32_t& outBadCells) const;
    // Marks the pages of the freelist (when the header names one) and the pointer-map pages.
    void MarkUnusedPages(std::vector<bool>& ioUnused) const;

private:
    static bool _ReadAt(int inFD, int64_t inFileSize, int64_t inOffset, void* outBytes, size_t inSize);
    // Reads the committed frames of the log beside the file, if any.
    void _ReadLog(const std::string& inPath);
    uint32_t _HeaderOffset(uint32_t inPage) const { return inPage == 1 ? 100 : 0; }
    bool _DecodeCell(const std::vector<uint8_t>& inBytes, uint32_t inCellOffset, RawFileRecord& outRecord) const;
    bool _DecodeRecord(const std::vector<uint8_t>& inPayload, RawFileRecord& outRecord) const;
    void _DecodeText(const uint8_t* inBytes, size_t inSize, RawFileValue& outValue) const;
    uint32_t _GuessPageSize();
    uint32_t _ScorePageSize(uint32_t inPageSize);

    VDBZqSharedFileReader fFile;
    int fFD = -1;   // fFile's
    int fLogFD = -1;
    int64_t fLogSize = 0;
    uint32_t fLogPageSize = 0;
    uint32_t fLogPageCount = 0;   // the file's page count after the log's last commit
    std::unordered_map<uint32_t, int64_t> fLogPages;   // page → offset of its bytes in the log
    int64_t fFileSize = 0;
    uint32_t fPageSize = 0;
    uint32_t fUsable = 0;
    uint32_t fPageCount = 0;
    uint32_t fEncoding = 1;
    uint32_t fFreelistTrunk = 0;
    uint32_t fFreelistCount = 0;
    bool fHasPointerMap = false;
    bool fHeaderSound = false;
};

}  // namespace dbzq
