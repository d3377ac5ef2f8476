// Writing and reading journal files.
#include "platform/dbzq/engine/VDBZqJournal.h"

#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/streams/VStream.h"

namespace dbzq {

using namespace qov;

namespace {

constexpr char kJournalMagic[8] = {'Z', 'Q', 'J', 'O', 'U', 'R', 'N', '1'};
constexpr size_t kJournalHeaderSize = 32;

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

// Parses the entries after the header; entries after the last commit are dropped.
VError JournalParse(const std::vector<uBYTE>& inBytes, VUUID& outLink, std::vector<VDBZqJournal::Entry>* outEntries,
                    sLONG8& outLastCommitted)
{
    outLastCommitted = 0;
    if (inBytes.size() < kJournalHeaderSize || std::memcmp(inBytes.data(), kJournalMagic, 8) != 0 ||
        JournalGetLE<uLONG>(inBytes.data() + 8) != 1)
        return VE_DBZQ_JOURNAL_BAD_FILE;
    outLink.FromBytes(inBytes.data() + 16);
    size_t pos = kJournalHeaderSize;
    size_t committedCount = 0;
    std::vector<VDBZqJournal::Entry> entries;
    while (pos + 4 <= inBytes.size()) {
        uLONG length = JournalGetLE<uLONG>(inBytes.data() + pos);
        if (length < 32 || pos + 4 + length > inBytes.size())
            break;   // a write cut short
        const uBYTE* p = inBytes.data() + pos + 4;
        VDBZqJournal::Entry entry;
        entry.fOperation = VDBZqJournal::Operation(p[0]);
        entry.fTable = JournalGetLE<uWORD>(p + 2);
        entry.fNumber = JournalGetLE<sLONG8>(p + 4);
        entry.fTime = JournalGetLE<sLONG8>(p + 12);
        entry.fRecord = JournalGetLE<sLONG8>(p + 20);
        uLONG count = JournalGetLE<uLONG>(p + 28);
        if (outEntries && count > 0) {
            VConstPtrStream stream(p + 32, length - 32);
            stream.OpenReading();
            stream.SetLittleEndian();
            for (uLONG i = 0; i < count && stream.IsOK(); ++i) {
                sWORD field = stream.GetWord();
                std::unique_ptr<VValueSingle> value(stream.GetValue());
                if (!stream.IsOK() || !value)
                    return VE_DBZQ_JOURNAL_BAD_FILE;
                entry.fValues.emplace_back(field, std::move(value));
            }
            stream.CloseReading();
        }
        bool isCommit = entry.fOperation == VDBZqJournal::kCommit;
        sLONG8 number = entry.fNumber;
        if (outEntries)
            entries.push_back(std::move(entry));
        if (isCommit) {
            outLastCommitted = number;
            committedCount = entries.size();
        }
        pos += 4 + length;
    }
    if (outEntries) {
        entries.resize(committedCount);
        *outEntries = std::move(entries);
    }
    return VE_OK;
}

}  // namespace

VDBZqJournal::~VDBZqJournal()
{
    Sync();
    if (fFile)
        std::fclose(fFile);
}

VError VDBZqJournal::Open(const VFile& inFile, const VUUID& inDataLink, bool inCheckLink,
                          std::unique_ptr<VDBZqJournal>& outJournal, sLONG8& outLastNumber)
{
    std::string path = inFile.GetPath().GetPosixUTF8();
    outLastNumber = 0;
    std::vector<uBYTE> bytes;
    if (JournalReadAll(path, bytes) && !bytes.empty()) {
        VUUID link;
        if (JournalParse(bytes, link, nullptr, outLastNumber) != VE_OK)
            return vThrowError(VE_DBZQ_JOURNAL_BAD_FILE, inFile.GetPath().GetPath());
        if (inCheckLink && !link.EqualToSameKind(inDataLink))
            return vThrowError(VE_DBZQ_JOURNAL_OTHER_DATA, inFile.GetPath().GetPath());
    }
    FILE* f = std::fopen(path.c_str(), bytes.empty() ? "wb" : "ab");
    if (f == nullptr)
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE, inFile.GetPath().GetPath());
    outJournal.reset(new VDBZqJournal);
    outJournal->fPath = path;
    outJournal->fFile = f;
    if (bytes.empty()) {
        std::vector<uBYTE> header;
        JournalPut(header, kJournalMagic, 8);
        JournalPutLE<uLONG>(header, 1);
        JournalPutLE<uLONG>(header, 0);
        JournalPut(header, inDataLink.GetBytes(), VUUID::kSize);
        outJournal->fPending = std::move(header);
        if (VError err = outJournal->Sync(); err != VE_OK) {
            outJournal.reset();
            return err;
        }
    }
    return VE_OK;
}

VError VDBZqJournal::ReadEntries(const VFile& inFile, VUUID& outDataLink, std::vector<Entry>& outEntries)
{
    std::vector<uBYTE> bytes;
    if (!JournalReadAll(inFile.GetPath().GetPosixUTF8(), bytes))
        return vThrowError(VE_DBZQ_JOURNAL_MISSING, inFile.GetPath().GetPath());
    sLONG8 last = 0;
    VError err = JournalParse(bytes, outDataLink, &outEntries, last);
    return err == VE_OK ? VE_OK : vThrowError(err, inFile.GetPath().GetPath());
}

VError VDBZqJournal::Append(Operation inOperation, sLONG inTable, sLONG8 inNumber, sLONG8 inRecord, const RowValues* inRow)
{
    std::vector<uBYTE> body;
    body.push_back(uBYTE(inOperation));
    body.push_back(0);
    JournalPutLE<uWORD>(body, uWORD(inTable));
    JournalPutLE<sLONG8>(body, inNumber);
    sLONG8 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count();
    JournalPutLE<sLONG8>(body, now);
    JournalPutLE<sLONG8>(body, inRecord);
    uLONG count = 0;
    VPtrStream values;
    values.OpenWriting();
    values.SetLittleEndian();
    if (inRow)
        for (size_t i = 0; i < inRow->size(); ++i) {
            const VValueSingle* v = (*inRow)[i].get();
            if (v == nullptr || v->IsNull())
                continue;
            values.PutWord(sWORD(i + 1));
            values.PutValue(*v, true);
            ++count;
        }
    values.CloseWriting();
    if (!values.IsOK())
        return vThrowError(values.GetError());
    JournalPutLE<uLONG>(body, count);
    JournalPut(body, values.GetDataPtr(), values.GetDataSize());
    JournalPutLE<uLONG>(fPending, uLONG(body.size()));
    fPending.insert(fPending.end(), body.begin(), body.end());
    return VE_OK;
}

VError VDBZqJournal::Sync()
{
    if (fFile == nullptr)
        return VE_OK;
    if (!fPending.empty()) {
        size_t written = std::fwrite(fPending.data(), 1, fPending.size(), fFile);
        fPending.clear();
        if (written == 0)
            return vThrowError(VE_DBZQ_STORE_FAILED, VString(fPath));
    }
    if (std::fflush(fFile) != 0 || ::fsync(::fileno(fFile)) != 0)
        return vThrowError(VE_DBZQ_STORE_FAILED, VString(fPath));
    return VE_OK;
}

}  // namespace dbzq
