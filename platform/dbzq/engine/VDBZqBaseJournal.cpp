// A base's journal: writing each commit ahead of the data, switching journals, backup locks, and replaying a journal.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/dbzq/engine/VDBZqEngine.h"
#include "platform/dbzq/engine/VDBZqJournal.h"
#include "platform/dbzq/maintenance/VDBZqJournalParser.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"

namespace dbzq {

using namespace qov;

std::string VDBZqBaseImpl::GetDataFilePath() const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    return fDataPath;
}

sLONG8 VDBZqBaseImpl::_DataJournalNumber() const
{
    std::vector<uBYTE> bytes;
    bool found = false;
    sLONG8 number = 0;
    if (fData && fData->GetMeta("journal_number", bytes, found) == VE_OK && found && bytes.size() == sizeof(number))
        std::memcpy(&number, bytes.data(), sizeof(number));
    return number;
}

bool VDBZqBaseImpl::JournalsTable(const TableDef& inTable)
{
    // A table marked so keeps its changes out of the journal: a replay leaves it as the copy had it.
    return !(inTable.fBag && DBZqBagKeys::prevent_journaling.Get(inTable.fBag.Get()));
}

void VDBZqBaseImpl::_JournalRecord(const TableDef& inTable, sLONG8 inID, const PendingRow& inRow)
{
    VDBZqJournal::Operation op =
        inRow.fDeleted ? VDBZqJournal::kDelete : (inRow.fExisted ? VDBZqJournal::kModify : VDBZqJournal::kCreate);
    RowValues values;
    inRow.GetValues(inTable, values);   // pending rows are kept packed
    fJournal->AddRecord(op, inTable, inID, inRow.fDeleted ? nullptr : &values, inRow.fStamp);
}

VError VDBZqBaseImpl::_CommitStore(VDBZqBaseContextImpl* inContext, VError inErr)
{
    VError err = inErr;
    if (err == VE_OK && fJournal && fJournal->HasGroup()) {
        // The tables that got records carry their next sequence number along, so that a replay
        // numbers the records that follow as the original did.
        for (sLONG t : fJournal->GetGroupTables()) {
            sLONG8 next = 0;
            if (const TableDef* table = fStructure.GetTable(t); table && fData->GetSequence(t, next) == VE_OK)
                fJournal->AddSequence(*table, next);
        }
        VUUID contextID;
        VString userName;
        if (inContext) {
            inContext->GetContextImpl()->GetID(contextID);
            if (VValueBag* extra = inContext->GetContextImpl()->RetainExtraData()) {
                extra->GetString(DBZqBagKeys::user_name, userName);
                extra->Release();
            }
        }
        sLONG8 number = 0;
        err = fJournal->CommitGroup(inContext ? &contextID : nullptr, userName, number);
        if (err == VE_OK)
            err = fData->SetMeta("journal_number", &number, sizeof(number));
    }
    if (err == VE_OK)
        err = fData->Commit();
    if (err != VE_OK) {
        fData->Rollback();
        if (fJournal)
            fJournal->AbandonGroup();   // a written group is cancelled: the data never got it
    } else if (fJournal) {
        fJournal->GroupDone();
    }
    return err;
}

VError VDBZqBaseImpl::_OpenJournalFile(const VFile& inJournalFile, bool inCheckLink, const VUUID* inID)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    if (!fDataReadWrite)
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE, inJournalFile.GetPath().GetPath());
    if (inID && !inID->EqualToSameKind(fDataUUID))
        return vThrowError(VE_DBZQ_JOURNAL_OTHER_DATA, inJournalFile.GetPath().GetPath());
    sLONG8 dataLast = _DataJournalNumber();
    VString path(inJournalFile.GetPath().GetPosixUTF8().c_str());
    // A journal that this data file has written to and that is gone cannot simply be replaced.
    VValueBag* props = RetainDataExtraProperties();
    VString knownPath;
    sLONG sequence = 0;
    if (const VValueBag* j = props->GetUniqueElement(LogFileBagKey::journal_file)) {
        j->GetString(LogFileBagKey::filepath, knownPath);
        j->GetLong(LogFileBagKey::sequence_number, sequence);
    }
    bool exists = inJournalFile.Exists();
    if ((inCheckLink || inID) && !exists && dataLast > 0 && knownPath.EqualToStringRaw(path)) {
        props->Release();
        return vThrowError(VE_DBZQ_JOURNAL_MISSING, inJournalFile.GetPath().GetPath());
    }
    std::unique_ptr<VDBZqJournal> journal;
    sLONG8 journalLast = 0;
    VError err = VDBZqJournal::Open(inJournalFile, fDataUUID, inCheckLink || inID, dataLast, journal, journalLast);
    if (err == VE_OK && (inCheckLink || inID) && journalLast > dataLast)
        err = vThrowError(VE_DBZQ_JOURNAL_TO_INTEGRATE, inJournalFile.GetPath().GetPath());
    if (err != VE_OK) {
        props->Release();
        return err;
    }
    if (fJournal)
        fJournal->Sync();
    fJournal = std::move(journal);
    // The data file remembers its journal; the sequence number counts the journals it has had.
    VValueBag* j = new VValueBag;
    if (const VValueBag* old = props->GetUniqueElement(LogFileBagKey::journal_file))
        *j = *old;
    j->SetString(LogFileBagKey::filepath, path);
    j->SetVUUID(LogFileBagKey::datalink, fDataUUID);
    if (!exists || sequence == 0)
        j->SetLong(LogFileBagKey::sequence_number, sequence + 1);
    props->ReplaceElement(LogFileBagKey::journal_file, j);
    j->Release();
    err = SetDataExtraProperties(props);
    props->Release();
    return err;
}

VFile* VDBZqBaseImpl::RetainJournalFile() const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (!fJournal)
        return nullptr;
    return new VFile(VString(fJournal->GetPath().c_str()), FPS_POSIX);
}

VError VDBZqBaseImpl::SetJournalFile(const VFile* inJournalFile)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (inJournalFile)
        return _OpenJournalFile(*inJournalFile, true, nullptr);
    VError err = StopJournal();
    if (err != VE_OK || !fData)
        return err;
    // Without journal the data file forgets the one it had; a pending next journal stays.
    VValueBag* props = RetainDataExtraProperties();
    if (const VValueBag* old = props->GetUniqueElement(LogFileBagKey::journal_file)) {
        VValueBag* j = new VValueBag(*old);
        j->RemoveAttribute(LogFileBagKey::filepath);
        props->ReplaceElement(LogFileBagKey::journal_file, j);
        j->Release();
        err = SetDataExtraProperties(props);
    }
    props->Release();
    return err;
}

bool VDBZqBaseImpl::GetJournalIdentifier(VUUID& outID) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (!fData)
        return false;
    outID = fDataUUID;
    return true;
}

VError VDBZqBaseImpl::CloseJournal() { return StopJournal(); }

VError VDBZqBaseImpl::OpenJournalWithIdentifier(const VFile& inJournalFile, const VUUID& inID)
{
    return _OpenJournalFile(inJournalFile, true, &inID);
}

void VDBZqBaseImpl::BeginJournalChange() { fMutex.lock(); }

void VDBZqBaseImpl::EndJournalChange() { fMutex.unlock(); }

VError VDBZqBaseImpl::LockForBackup(CDBZqBaseContext* inContext)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    VError err = VE_OK;
    if (fBackupLocks == 0 && fDataReadWrite)
        err = fData->HoldCheckpoints(true);
    if (err == VE_OK && fJournal)
        err = fJournal->Sync();
    if (err == VE_OK)
        ++fBackupLocks;
    return err;
}

VError VDBZqBaseImpl::UnlockForBackup(CDBZqBaseContext* inContext, const VFile* inMovedJournal)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (inMovedJournal && fJournal && fJournal->GetPath() == inMovedJournal->GetPath().GetPosixUTF8()) {
        fJournal->Sync();
        fJournal.reset();   // the file went aside: nothing more may be written to it
    }
    if (fBackupLocks == 0)
        return VE_OK;
    VError err = VE_OK;
    if (--fBackupLocks == 0 && fData && fDataReadWrite)
        err = fData->HoldCheckpoints(false);
    return err;
}

void VDBZqBaseImpl::GetOpenFileDescriptors(std::vector<int>& outDataFiles, std::vector<int>& outIndexFiles) const
{
    outDataFiles.clear();
    outIndexFiles.clear();   // indexes live in the data file
    std::string dataPath = GetDataFilePath();
    if (dataPath.empty())
        return;
    char resolved[PATH_MAX];
    std::string real = ::realpath(dataPath.c_str(), resolved) ? std::string(resolved) : dataPath;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    while (struct dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        char target[PATH_MAX];
        ssize_t n = ::readlink((std::string("/proc/self/fd/") + entry->d_name).c_str(), target, sizeof(target) - 1);
        if (n <= 0)
            continue;
        target[n] = 0;
        std::string t(target);
        if (t == real || t == real + "-wal" || t == real + "-shm")
            outDataFiles.push_back(std::atoi(entry->d_name));
    }
    ::closedir(dir);
}

CDBZqTable* VDBZqBaseImpl::RetainTableByUUID(const VUUID& inID) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    for (sLONG n = 1; n <= fStructure.CountTables(); ++n)
        if (const TableDef* t = fStructure.GetTable(n); t && t->fUUID.EqualToSameKind(inID))
            return RetainTable(n);
    return nullptr;
}

/*
** Replaying a journal:
**   1. Only whole groups replay (a transaction's changes between its start and its commit), and
**      only those the data file does not hold: their commit number is above the data file's last.
**   2. The journal must continue the data file: its first operation cannot lie beyond the data
**      file's last plus one (a gap means operations are missing).
**   3. Each group replays in one store transaction with the data file's last number, so that an
**      interrupted replay leaves the data at a group boundary and can be taken up again.
**   4. Records are found by table UUID and keep their numbers, stamps and values; cached record
**      and sequence numbers are dropped at the end.
*/
VError VDBZqBaseImpl::IntegrateJournal(CDBZqJournalParser* inParser, sLONG8 inFirst, sLONG8 inLast, sLONG8& outCount,
                                       IDBZq_Progress* inProgress)
{
    outCount = 0;
    auto* parser = dynamic_cast<VDBZqJournalParserImpl*>(inParser);
    if (parser == nullptr || !parser->IsOpen())
        return vThrowError(VE_DBZQ_JOURNAL_MISSING);
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (VError err = CheckData(); err != VE_OK)
        return err;
    ++fDataGeneration;
    if (!fDataReadWrite)
        return vThrowError(VE_DBZQ_CANNOT_OPEN_FILE);
    const VDBZqJournal::Contents& contents = parser->GetContents();
    if (!contents.fDataLink.EqualToSameKind(fDataUUID))
        return vThrowError(VE_DBZQ_JOURNAL_OTHER_DATA);
    const std::vector<VDBZqJournal::Entry>& entries = contents.fEntries;
    sLONG8 dataLast = _DataJournalNumber();
    if (!entries.empty() && entries.front().fNumber > dataLast + 1)
        return vThrowError(VE_DBZQ_JOURNAL_NOT_MATCHING);
    std::vector<std::vector<size_t>> groups;
    std::vector<sLONG8> commits;
    VDBZqJournal::CommittedGroups(entries, groups, commits);

    auto tableOf = [&](const VDBZqJournal::Entry& e) -> const TableDef* {
        if (e.fFlags & VDBZqJournal::kHasTable) {
            for (sLONG n = 1; n <= fStructure.CountTables(); ++n)
                if (const TableDef* t = fStructure.GetTable(n); t && t->fUUID.EqualToSameKind(e.fTableUUID))
                    return t;
            return nullptr;
        }
        return fStructure.GetTable(e.fTable);
    };

    if (inProgress)
        inProgress->BeginSession(sLONG8(groups.size()), VString("Integrating journal"));
    VError err = VE_OK;
    for (size_t g = 0; g < groups.size() && err == VE_OK; ++g) {
        sLONG8 commit = commits[g];
        if (commit <= dataLast || (inFirst > 0 && commit < inFirst))
            continue;
        if (inLast > 0 && commit > inLast)
            break;
        err = fData->Begin();
        if (err != VE_OK)
            break;
        for (size_t position : groups[g]) {
            const VDBZqJournal::Entry& e = entries[position];
            const TableDef* table = tableOf(e);
            if (table == nullptr) {
                err = vThrowError(VE_DBZQ_UNKNOWN_TABLE);
                break;
            }
            switch (e.fOperation) {
                case VDBZqJournal::kCreate:
                case VDBZqJournal::kModify: {
                    RowValues row;
                    MakeEmptyRow(*table, row);
                    for (const auto& [field, value] : e.fValues)
                        if (table->GetField(field) && size_t(field) <= row.size())
                            row[size_t(field - 1)]->FromValue(*value);
                    RowValues existing;
                    sLONG8 stamp = 0;
                    bool found = false;
                    err = fData->LoadRow(*table, e.fRecord, existing, stamp, found);
                    if (err == VE_OK)
                        err = found ? fData->UpdateRow(*table, e.fRecord, row, e.fStamp)
                                    : fData->InsertRow(*table, e.fRecord, row, e.fStamp);
                    break;
                }
                case VDBZqJournal::kDelete:
                    err = fData->DeleteRow(*table, e.fRecord);
                    break;
                case VDBZqJournal::kTruncate:
                    err = fData->DeleteAllRows(*table);
                    break;
                case VDBZqJournal::kSequence:
                    err = fData->SetSequence(table->fNum, e.fValue);
                    break;
                default:
                    break;
            }
            if (err != VE_OK)
                break;
        }
        if (err == VE_OK)
            err = fData->SetMeta("journal_number", &commit, sizeof(commit));
        if (err == VE_OK && fJournal) {
            // A base that journals keeps the replayed operations in its own journal too.
            size_t end = 0;
            while (end < entries.size() &&
                   !(entries[end].fOperation == VDBZqJournal::kCommit && entries[end].fNumber == commit))
                ++end;
            size_t start = end;
            while (start > 0 && entries[start].fOperation != VDBZqJournal::kStartTransaction)
                --start;
            std::vector<const VDBZqJournal::Entry*> written;
            for (size_t i = start; i <= end && i < entries.size(); ++i)
                written.push_back(&entries[i]);
            err = fJournal->AppendEntries(written);
        }
        if (err == VE_OK)
            err = fData->Commit();
        if (err != VE_OK) {
            fData->Rollback();
            break;
        }
        outCount += sLONG8(groups[g].size());
        if (inProgress && inProgress->Progress(sLONG8(g + 1))) {
            err = vThrowError(VE_DBZQ_INTERRUPTED);
            break;
        }
    }
    if (inProgress)
        inProgress->EndSession();
    fData->RefreshNumbers();
    return err;
}

bool VDBZqBaseImpl::GetJournalInfos(const VFilePath& inDataFolder, VString& outPath, VUUID& outDataLink) const
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    outPath.Clear();
    if (!fData)
        return false;
    outDataLink = fDataUUID;
    std::string path;
    if (fJournal) {
        path = fJournal->GetPath();
    } else {
        VValueBag* props = RetainDataExtraProperties();
        VString known;
        if (const VValueBag* j = props ? props->GetUniqueElement(LogFileBagKey::journal_file) : nullptr)
            j->GetString(LogFileBagKey::filepath, known);
        if (props)
            props->Release();
        path = known.ToUTF8();
    }
    if (!path.empty() && path[0] != '/') {
        std::string folder = inDataFolder.GetPosixUTF8();
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        if (path.compare(0, 2, "./") == 0)
            path.erase(0, 2);
        path = folder + path;
    }
    outPath = VString(path.c_str());
    return true;
}

}  // namespace dbzq
