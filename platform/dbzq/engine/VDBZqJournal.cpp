// Writing and reading journal files.
#include "platform/dbzq/engine/VDBZqJournal.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VStream.h"

namespace dbzq {

using namespace qov;

namespace {

constexpr char kJournalMagic[8] = {'Z', 'Q', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr uLONG kJournalVersion = 2;
constexpr size_t kJournalHeaderSize = 32;
constexpr size_t kJournalEntryFixedSize = 20;

void JournalPut(std::vector<uBYTE>& ioBytes, const void* inData, size_t inSize)
{
    const auto* p = static_cast<const uBYTE*>(inData);
    ioBytes.insert(ioBytes.end(), p, p + inSize);
}

template <class T>
void JournalPutLE(std::vector<uBYTE>& ioBytes, T inValue)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        ioBytes.push_back(uBYTE((uLONG8(inValue) >> (8 * i)) & 0xFF));
}

template <class T>
T JournalGetLE(const uBYTE* inData)
{
    uLONG8 v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= uLONG8(inData[i]) << (8 * i);
    return T(v);
}

sLONG8 JournalNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What one entry holds; the flags say which of the optional parts are written.
struct JournalEntryParts {
    uBYTE fOperation = 0;
    uBYTE fFlags = 0;
    sLONG fTable = 0;
    sLONG8 fNumber = 0;
    sLONG8 fTime = 0;
    const VUUID* fContext = nullptr;
    const VUUID* fTableUUID = nullptr;
    sLONG8 fRecord = 0;
    sLONG8 fValue = 0;
    sLONG8 fStamp = 0;
    const std::vector<uBYTE>* fUserBag = nullptr;
    const std::vector<uBYTE>* fValues = nullptr;   // the value count, then the values
};

// Appends one entry: its length, then its body.
void JournalAppendEntry(std::vector<uBYTE>& ioBytes, const JournalEntryParts& inEntry)
{
    std::vector<uBYTE> body;
    const uBYTE flags = inEntry.fFlags;
    body.push_back(inEntry.fOperation);
    body.push_back(flags);
    JournalPutLE<uWORD>(body, uWORD(inEntry.fTable));
    JournalPutLE<sLONG8>(body, inEntry.fNumber);
    JournalPutLE<sLONG8>(body, inEntry.fTime);
    if (flags & VDBZqJournal::kHasContext)
        JournalPut(body, inEntry.fContext->GetBytes(), VUUID::kSize);
    if (flags & VDBZqJournal::kHasTable)
        JournalPut(body, inEntry.fTableUUID->GetBytes(), VUUID::kSize);
    if (flags & VDBZqJournal::kHasRecord)
        JournalPutLE<sLONG8>(body, inEntry.fRecord);
    if (flags & VDBZqJournal::kHasNumber)
        JournalPutLE<sLONG8>(body, inEntry.fValue);
    if (flags & VDBZqJournal::kHasStamp)
        JournalPutLE<sLONG8>(body, inEntry.fStamp);
    if (flags & VDBZqJournal::kHasUserBag) {
        JournalPutLE<uLONG>(body, uLONG(inEntry.fUserBag->size()));
        JournalPut(body, inEntry.fUserBag->data(), inEntry.fUserBag->size());
    }
    if (flags & VDBZqJournal::kHasValues) {
        JournalPutLE<uLONG>(body, uLONG(inEntry.fValues->size()));
        JournalPut(body, inEntry.fValues->data(), inEntry.fValues->size());
    }
    JournalPutLE<uLONG>(ioBytes, uLONG(body.size()));
    ioBytes.insert(ioBytes.end(), body.begin(), body.end());
}

// The bag that names the user of a change, in its stream form (empty without a name).
std::vector<uBYTE> JournalUserBag(const VString& inUserName)
{
    std::vector<uBYTE> bytes;
    if (inUserName.IsEmpty())
        return bytes;
    VValueBag* bag = new VValueBag;
    bag->SetString(DBZqBagKeys::user_name, inUserName);
    VPtrStream stream;
    stream.OpenWriting();
    stream.SetLittleEndian();
    bag->WriteToStream(&stream);
    stream.CloseWriting();
    bag->Release();
    JournalPut(bytes, stream.GetDataPtr(), size_t(stream.GetDataSize()));
    return bytes;
}

bool JournalReadAll(const std::string& inPath, std::vector<uBYTE>& outBytes)
{
    FILE* f = std::fopen(inPath.c_str(), "rb");
    if (f == nullptr)
        return false;
    uBYTE buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        outBytes.insert(outBytes.end(), buffer, buffer + got);
    std::fclose(f);
    return true;
}

// Reads one entry body (after its length); false when it does not hold together.
bool JournalParseEntry(const uBYTE* inBody, size_t inLength, VDBZqJournal::Entry& outEntry)
{
    if (inLength < kJournalEntryFixedSize)
        return false;
    const uBYTE* p = inBody;
    const uBYTE* end = inBody + inLength;
    outEntry.fOperation = VDBZqJournal::Operation(p[0]);
    outEntry.fFlags = p[1];
    outEntry.fTable = JournalGetLE<uWORD>(p + 2);
    outEntry.fNumber = JournalGetLE<sLONG8>(p + 4);
    outEntry.fTime = JournalGetLE<sLONG8>(p + 12);
    p += kJournalEntryFixedSize;
    auto take = [&](size_t inSize) {
        if (size_t(end - p) < inSize)
            return false;
        return true;
    };
    if (outEntry.fFlags & VDBZqJournal::kHasContext) {
        if (!take(VUUID::kSize))
            return false;
        outEntry.fContext.FromBytes(p);
        p += VUUID::kSize;
    }
    if (outEntry.fFlags & VDBZqJournal::kHasTable) {
        if (!take(VUUID::kSize))
            return false;
        outEntry.fTableUUID.FromBytes(p);
        p += VUUID::kSize;
    }
    for (auto [flag, target] : {std::pair{VDBZqJournal::kHasRecord, &outEntry.fRecord},
                                std::pair{VDBZqJournal::kHasNumber, &outEntry.fValue},
                                std::pair{VDBZqJournal::kHasStamp, &outEntry.fStamp}}) {
        if (outEntry.fFlags & flag) {
            if (!take(8))
                return false;
            *target = JournalGetLE<sLONG8>(p);
            p += 8;
        }
    }
    if (outEntry.fFlags & VDBZqJournal::kHasUserBag) {
        if (!take(4))
            return false;
        uLONG size = JournalGetLE<uLONG>(p);
        p += 4;
        if (!take(size))
            return false;
        VConstPtrStream stream(p, size);
        stream.OpenReading();
        stream.SetLittleEndian();
        VValueBag* bag = new VValueBag;
        VError err = bag->ReadFromStream(&stream);
        stream.CloseReading();
        if (err == VE_OK)
            bag->GetString(DBZqBagKeys::user_name, outEntry.fUserName);
        bag->Release();
        if (err != VE_OK)
            return false;
        p += size;
    }
    if (outEntry.fFlags & VDBZqJournal::kHasValues) {
        if (!take(8))
            return false;
        uLONG size = JournalGetLE<uLONG>(p);
        if (size < 4 || !take(4 + size_t(size)))
            return false;
        outEntry.fDataSize = sLONG(size);
        uLONG count = JournalGetLE<uLONG>(p + 4);
        VConstPtrStream stream(p + 8, size - 4);
        stream.OpenReading();
        stream.SetLittleEndian();
        for (uLONG i = 0; i < count; ++i) {
            sWORD field = stream.GetWord();
            std::unique_ptr<VValueSingle> value(stream.GetValue());
            if (!stream.IsOK() || !value) {
                stream.CloseReading();
                return false;
            }
            outEntry.fValues.emplace_back(sLONG(uWORD(field)), std::move(value));
        }
        stream.CloseReading();
        p += 4 + size;
    }
    return p == end;
}

// Parses a whole journal; outGoodSize is the byte count up to the last whole entry.
VError JournalParse(const std::vector<uBYTE>& inBytes, VDBZqJournal::Contents& outContents, bool inWithEntries,
                    size_t& outGoodSize)
{
    outContents = VDBZqJournal::Contents();
    outGoodSize = 0;
    if (inBytes.size() < kJournalHeaderSize || std::memcmp(inBytes.data(), kJournalMagic, 8) != 0 ||
        JournalGetLE<uLONG>(inBytes.data() + 8) != kJournalVersion)
        return VE_DBZQ_JOURNAL_BAD_FILE;
    outContents.fDataLink.FromBytes(inBytes.data() + 16);
    size_t pos = kJournalHeaderSize;
    sLONG8 lastCommit = 0, standing = 0;
    std::vector<VDBZqJournal::Entry> entries;
    while (pos < inBytes.size()) {
        if (pos + 4 > inBytes.size()) {
            outContents.fTruncated = true;
            break;
        }
        uLONG length = JournalGetLE<uLONG>(inBytes.data() + pos);
        VDBZqJournal::Entry entry;
        if (length < kJournalEntryFixedSize || pos + 4 + length > inBytes.size() ||
            !JournalParseEntry(inBytes.data() + pos + 4, length, entry)) {
            outContents.fTruncated = true;   // a write cut short, or garbage after it
            break;
        }
        if (entry.fOperation == VDBZqJournal::kCommit) {
            standing = lastCommit;   // the commit before stands: no rollback came after it
            lastCommit = entry.fNumber;
        } else if (entry.fOperation == VDBZqJournal::kRollback) {
            lastCommit = standing;
        }
        outContents.fLastNumber = std::max(outContents.fLastNumber, entry.fNumber);
        if (inWithEntries)
            entries.push_back(std::move(entry));
        pos += 4 + length;
    }
    outGoodSize = pos;
    outContents.fLastCommitted = lastCommit;
    outContents.fEntries = std::move(entries);
    return VE_OK;
}

}  // namespace

VDBZqJournal::~VDBZqJournal()
{
    if (fFile)
        std::fclose(fFile);
}

VError VDBZqJournal::Open(const VFile& inFile, const VUUID& inDataLink, bool inCheckLink, sLONG8 inDataLast,
                          std::unique_ptr<VDBZqJournal>& outJournal, sLONG8& outLastCommitted)
{
    std::string path = inFile.GetPath().GetPosixUTF8();
    outLastCommitted = 0;
    std::vector<uBYTE> bytes;
    Contents contents;
    size_t goodSize = 0;
    if (JournalReadAll(path, bytes) && !bytes.empty()) {
        if (JournalParse(bytes, contents, false, goodSize) != VE_OK)
            return vThrowError(VE_DBZQ_JOURNAL_BAD_FILE, inFile.GetPath().GetPath());
        if (inCheckLink && !contents.fDataLink.EqualToSameKind(inDataLink))
            return vThrowError(VE_DBZQ_JOURNAL_OTHER_DATA, inFile.GetPath().GetPath());
        outLastCommitted = contents.fLastCommitted;
    }
    // "r+b" keeps the bytes and lets us cut a torn tail; a new file is created with its header.
    FILE* f = std::fopen(path.c_str(), bytes.empty() ? "w+b" : "r+b");
    if (f == nullptr)
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE, inFile.GetPath().GetPath());
    outJournal.reset(new VDBZqJournal);
    outJournal->fPath = path;
    outJournal->fFile = f;
    outJournal->fDataLink = bytes.empty() ? inDataLink : contents.fDataLink;
    outJournal->fLastNumber = std::max(inDataLast, contents.fLastNumber);
    if (bytes.empty()) {
        std::vector<uBYTE> header;
        JournalPut(header, kJournalMagic, 8);
        JournalPutLE<uLONG>(header, kJournalVersion);
        JournalPutLE<uLONG>(header, 0);
        JournalPut(header, inDataLink.GetBytes(), VUUID::kSize);
        if (VError err = outJournal->_Write(header); err != VE_OK) {
            outJournal.reset();
            return err;
        }
    } else {
        // A torn tail from a crash is dropped: what follows must start on an entry boundary.
        if (goodSize < bytes.size() && ::ftruncate(::fileno(f), off_t(goodSize)) != 0) {
            outJournal.reset();
            return vThrowError(VE_DBZQ_STORE_FAILED, inFile.GetPath().GetPath());
        }
        outJournal->fGoodSize = long(goodSize);
    }
    return VE_OK;
}

VError VDBZqJournal::Read(const VFile& inFile, Contents& outContents)
{
    std::vector<uBYTE> bytes;
    if (!JournalReadAll(inFile.GetPath().GetPosixUTF8(), bytes))
        return vThrowError(VE_DBZQ_JOURNAL_MISSING, inFile.GetPath().GetPath());
    size_t goodSize = 0;
    VError err = JournalParse(bytes, outContents, true, goodSize);
    return err == VE_OK ? VE_OK : vThrowError(err, inFile.GetPath().GetPath());
}

VError VDBZqJournal::CutAfter(const VFile& inFile, sLONG8 inNumber)
{
    std::string path = inFile.GetPath().GetPosixUTF8();
    std::vector<uBYTE> bytes;
    if (!JournalReadAll(path, bytes))
        return vThrowError(VE_DBZQ_JOURNAL_MISSING, inFile.GetPath().GetPath());
    Contents contents;
    size_t goodSize = 0;
    if (JournalParse(bytes, contents, true, goodSize) != VE_OK)
        return vThrowError(VE_DBZQ_JOURNAL_BAD_FILE, inFile.GetPath().GetPath());
    size_t pos = kJournalHeaderSize, cut = kJournalHeaderSize;
    for (size_t i = 0; i < contents.fEntries.size(); ++i) {
        size_t next = pos + 4 + JournalGetLE<uLONG>(bytes.data() + pos);
        const Entry& e = contents.fEntries[i];
        if (e.fNumber <= inNumber || (e.fOperation == kRollback && cut == pos))
            cut = next;
        pos = next;
    }
    if (::truncate(path.c_str(), off_t(cut)) != 0)
        return vThrowError(VE_DBZQ_STORE_FAILED, inFile.GetPath().GetPath());
    return VE_OK;
}

void VDBZqJournal::CommittedGroups(const std::vector<Entry>& inEntries, std::vector<std::vector<size_t>>& outGroups,
                                   std::vector<sLONG8>& outCommitNumbers)
{
    outGroups.clear();
    outCommitNumbers.clear();
    std::vector<size_t> group;
    bool open = false;
    for (size_t i = 0; i < inEntries.size(); ++i) {
        const Entry& e = inEntries[i];
        switch (e.fOperation) {
            case kStartTransaction:
                group.clear();   // an open group without its commit never reached the data
                open = true;
                break;
            case kCommit:
                if (open) {
                    outGroups.push_back(std::move(group));
                    outCommitNumbers.push_back(e.fNumber);
                }
                group.clear();
                open = false;
                break;
            case kRollback:
                // Cancels the group committed just before it.
                if (i > 0 && inEntries[i - 1].fOperation == kCommit && !outGroups.empty() &&
                    outCommitNumbers.back() == inEntries[i - 1].fNumber) {
                    outGroups.pop_back();
                    outCommitNumbers.pop_back();
                }
                break;
            default:
                if (open)
                    group.push_back(i);
                break;
        }
    }
}

void VDBZqJournal::AddRecord(Operation inOperation, const TableDef& inTable, sLONG8 inRecord, const RowValues* inRow,
                             sLONG8 inStamp)
{
    if (fGroupWritten)
        GroupDone();
    Pending p{inOperation, inTable.fNum, inTable.fUUID, inRecord, 0, inStamp,
              uBYTE(kHasTable | kHasRecord | (inOperation == kDelete ? 0 : kHasStamp)), {}};
    if (inRow) {
        VPtrStream values;
        values.OpenWriting();
        values.SetLittleEndian();
        uLONG count = 0;
        for (size_t i = 0; i < inRow->size(); ++i) {
            const VValueSingle* v = (*inRow)[i].get();
            if (v == nullptr || v->IsNull())
                continue;
            values.PutWord(sWORD(i + 1));
            values.PutValue(*v, true);
            ++count;
        }
        values.CloseWriting();
        p.fFlags |= kHasValues;
        JournalPutLE<uLONG>(p.fValues, count);
        JournalPut(p.fValues, values.GetDataPtr(), size_t(values.GetDataSize()));
    }
    if (inOperation == kCreate &&
        std::find(fGroupTables.begin(), fGroupTables.end(), inTable.fNum) == fGroupTables.end())
        fGroupTables.push_back(inTable.fNum);
    fGroup.push_back(std::move(p));
}

void VDBZqJournal::AddTruncate(const TableDef& inTable)
{
    if (fGroupWritten)
        GroupDone();
    fGroup.push_back(Pending{kTruncate, inTable.fNum, inTable.fUUID, 0, 0, 0, kHasTable, {}});
}

void VDBZqJournal::AddSequence(const TableDef& inTable, sLONG8 inNext)
{
    fGroup.push_back(Pending{kSequence, inTable.fNum, inTable.fUUID, 0, inNext, 0, uBYTE(kHasTable | kHasNumber), {}});
}

VError VDBZqJournal::CommitGroup(const VUUID* inContext, const VString& inUserName, sLONG8& outNumber)
{
    if (fGroup.empty() || fGroupWritten)
        return VE_OK;
    const std::vector<uBYTE> userBag = JournalUserBag(inUserName);
    sLONG8 now = JournalNow();
    sLONG8 number = fLastNumber;
    std::vector<uBYTE> bytes;
    auto put = [&](Operation inOp, uBYTE inFlags, const Pending* inPending) {
        JournalEntryParts entry;
        entry.fOperation = uBYTE(inOp);
        entry.fFlags = inFlags | (inContext ? kHasContext : 0) | (userBag.empty() ? 0 : kHasUserBag);
        entry.fNumber = ++number;
        entry.fTime = now;
        entry.fContext = inContext;
        entry.fUserBag = &userBag;
        if (inPending) {
            entry.fTable = inPending->fTable;
            entry.fTableUUID = &inPending->fTableUUID;
            entry.fRecord = inPending->fRecord;
            entry.fValue = inPending->fValue;
            entry.fStamp = inPending->fStamp;
            entry.fValues = &inPending->fValues;
        }
        JournalAppendEntry(bytes, entry);
    };
    put(kStartTransaction, 0, nullptr);
    for (const Pending& p : fGroup)
        put(p.fOperation, p.fFlags, &p);
    put(kCommit, 0, nullptr);
    VError err = _Write(bytes);
    if (err == VE_OK)
        err = Sync();
    if (err != VE_OK) {
        // Nothing of a group that failed to reach the disk may stay: cut back to the last whole write.
        std::fflush(fFile);
        if (::ftruncate(::fileno(fFile), off_t(fGoodSize)) == 0)
            std::fseek(fFile, fGoodSize, SEEK_SET);
        fGroup.clear();
        fGroupTables.clear();
        return err;
    }
    fLastNumber = number;
    outNumber = number;
    fGroupWritten = true;
    return VE_OK;
}

VError VDBZqJournal::AbandonGroup()
{
    VError err = VE_OK;
    if (fGroupWritten) {
        JournalEntryParts entry;
        entry.fOperation = uBYTE(kRollback);
        entry.fNumber = ++fLastNumber;
        entry.fTime = JournalNow();
        std::vector<uBYTE> bytes;
        JournalAppendEntry(bytes, entry);
        err = _Write(bytes);
        if (err == VE_OK)
            err = Sync();
    }
    fGroupWritten = false;
    fGroup.clear();
    fGroupTables.clear();
    return err;
}

void VDBZqJournal::GroupDone()
{
    fGroupWritten = false;
    fGroup.clear();
    fGroupTables.clear();
}

VError VDBZqJournal::AppendEntries(const std::vector<const Entry*>& inEntries)
{
    std::vector<uBYTE> bytes;
    sLONG8 last = fLastNumber;
    for (const Entry* e : inEntries) {
        if (e->fNumber <= last)
            continue;   // already written here
        const std::vector<uBYTE> userBag = JournalUserBag(e->fUserName);
        std::vector<uBYTE> values;
        if (e->fFlags & kHasValues) {
            VPtrStream stream;
            stream.OpenWriting();
            stream.SetLittleEndian();
            for (const auto& [field, value] : e->fValues) {
                stream.PutWord(sWORD(field));
                stream.PutValue(*value, true);
            }
            stream.CloseWriting();
            JournalPutLE<uLONG>(values, uLONG(e->fValues.size()));
            JournalPut(values, stream.GetDataPtr(), size_t(stream.GetDataSize()));
        }
        JournalEntryParts entry;
        entry.fOperation = uBYTE(e->fOperation);
        entry.fFlags = uBYTE(e->fFlags & uBYTE(~kHasUserBag)) | (userBag.empty() ? 0 : kHasUserBag);
        entry.fTable = e->fTable;
        entry.fNumber = e->fNumber;
        entry.fTime = e->fTime;
        entry.fContext = &e->fContext;
        entry.fTableUUID = &e->fTableUUID;
        entry.fRecord = e->fRecord;
        entry.fValue = e->fValue;
        entry.fStamp = e->fStamp;
        entry.fUserBag = &userBag;
        entry.fValues = &values;
        JournalAppendEntry(bytes, entry);
        last = e->fNumber;
    }
    if (bytes.empty())
        return VE_OK;
    VError err = _Write(bytes);
    if (err == VE_OK)
        err = Sync();
    if (err == VE_OK)
        fLastNumber = last;
    return err;
}

VError VDBZqJournal::_Write(const std::vector<uBYTE>& inBytes)
{
    if (fFile == nullptr)
        return vThrowError(VE_DBZQ_STORE_FAILED, VString(fPath));
    if (std::fseek(fFile, 0, SEEK_END) != 0 ||
        std::fwrite(inBytes.data(), 1, inBytes.size(), fFile) != inBytes.size())
        return vThrowError(VE_DBZQ_STORE_FAILED, VString(fPath));
    return VE_OK;
}

VError VDBZqJournal::Sync()
{
    if (fFile == nullptr)
        return VE_OK;
    if (std::fflush(fFile) != 0 || ::fsync(::fileno(fFile)) != 0)
        return vThrowError(VE_DBZQ_STORE_FAILED, VString(fPath));
    fGoodSize = std::ftell(fFile);
    return VE_OK;
}

}  // namespace dbzq
