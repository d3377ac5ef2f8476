// The database method list of the open database: methods looked up by number, deleted and
// repaired under the list's design lock, the list written back whole as 'DBPR' 0.
#include "app/database/ZqDatabaseMethodList.h"

#include <cstring>
#include <vector>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqUserLocks.h"
#include "app/database/ZqStoredResources.h"
#include "language/interpreter/VCodeDescriptor.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

constexpr OsType kDatabaseMethodListType = FourCC("DBPR");
constexpr int16_t kDatabaseMethodCount = 16;
constexpr sWORD kResourceNotFound = -5;

bool IsDatabaseMethodNumber(int16_t number)
{
    return number >= 1 && number <= kDatabaseMethodCount;
}

}  // namespace

bool ReadDatabaseMethodList(CPseudoResContainer& inContainer, std::vector<int32_t>& outIDs)
{
    outIDs.clear();
    VBlobWithPtr blob;
    bool foreignOrder = false;
    const sWORD error = inContainer.GetResBlob(kDatabaseMethodListType, 0, true, blob, &foreignOrder);
    if (error == kResourceNotFound)
        return true;
    if (error != 0)
        return false;
    outIDs.resize(blob.GetSize() / 4);
    if (!outIDs.empty())
        std::memcpy(outIDs.data(), blob.GetDataPtr(), outIDs.size() * 4);
    if (foreignOrder)
        for (int32_t& id : outIDs)
            id = int32_t(__builtin_bswap32(uint32_t(id)));
    return true;
}

namespace {

// Writes the list back whole, then the database reads it again.
bool WriteList(VZqDatabase_application& ioDatabase, CPseudoResContainer& inContainer, const std::vector<int32_t>& inIDs)
{
    if (inContainer.IsReadOnly())
        return false;
    const bool written = inContainer.AddResData(inIDs.data(), sLONG(inIDs.size() * 4), kDatabaseMethodListType, 0,
                                                nullptr, nullptr, true) == 0;
    ioDatabase._LoadDatabaseMethodList();
    return written;
}

CPseudoResContainer* ListContainer(const VZqDatabase_application& inDatabase)
{
    VZqDatabaseMethods* methods = inDatabase.GetMethods();
    return methods != nullptr ? methods->GetResourceManager()->GetDBRes() : nullptr;
}

}  // namespace

int32_t CreateDatabaseMethod(VZqDatabase_application& ioDatabase, int16_t inNumber, VZqTokens* /*inTokens*/,
                             VZqUserLock* inParentLock)
{
    if (!IsDatabaseMethodNumber(inNumber) || ListContainer(ioDatabase) == nullptr)
        return 0;
    VZqUserLock* lock = ioDatabase.GetUserLockManager()->AcquireDatabaseMethodList(inParentLock, kZqUserLock_ShowDialog, nullptr);
    if (lock == nullptr)
        return 0;
    ioDatabase._LoadDatabaseMethodList();
    // An existing method is answered; none is made from the tokens, and the list stays as it is.
    const int32_t id = ioDatabase.GetDatabaseMethodID(inNumber);
    VZqUserLockManager::Release(lock);
    return id;
}

bool DeleteDatabaseMethod(VZqDatabase_application& ioDatabase, int16_t inNumber, int32_t* outId)
{
    if (outId != nullptr)
        *outId = 0;
    CPseudoResContainer* container = ListContainer(ioDatabase);
    if (!IsDatabaseMethodNumber(inNumber) || container == nullptr)
        return false;
    VZqUserLock* listLock = ioDatabase.GetUserLockManager()->AcquireDatabaseMethodList(nullptr, kZqUserLock_ShowDialog, nullptr);
    if (listLock == nullptr)
        return false;
    std::vector<int32_t> ids;
    const int32_t id = ReadDatabaseMethodList(*container, ids) && size_t(inNumber) <= ids.size() ? ids[size_t(inNumber - 1)] : 0;
    bool deleted = false;
    if (id != 0) {
        VString title;
        VCodeDescriptor::GetDatabaseMethodName(inNumber, title);
        VZqUserLock* lock = ioDatabase.GetUserLockManager()->AcquireMultipleObjects(
                "LOCKED_CS_Method", "LOCKED_CS_ExplainRetryLater", title, kZqUserLock_ShowDialog, nullptr,
                {{VZqUserLock::kMethod, id}, {VZqUserLock::kMethodComment, id}});
        if (lock != nullptr) {
            VZqDatabaseMethods* methods = ioDatabase.GetMethods();
            deleted = VZqStoredResources(methods->GetResourceManager(), methods->GetMethodList())._DeleteCCZq(id);
            if (deleted) {
                ids[size_t(inNumber - 1)] = 0;
                WriteList(ioDatabase, *container, ids);
                methods->InvalidateCompiledCode();
            }
            VZqUserLockManager::Release(lock);
        }
    }
    VZqUserLockManager::Release(listLock);
    if (outId != nullptr)
        *outId = id;
    return deleted;
}

bool RepairDatabaseMethodID(VZqDatabase_application& ioDatabase, int16_t inNumber, int32_t inID)
{
    CPseudoResContainer* container = ListContainer(ioDatabase);
    if (!IsDatabaseMethodNumber(inNumber) || container == nullptr)
        return false;
    // The list is rewritten whole: under its lock, so that a design user's change is not lost.
    VZqUserLock* lock = ioDatabase.GetUserLockManager()->AcquireDatabaseMethodList(nullptr, 0, nullptr);
    if (lock == nullptr)
        return false;
    std::vector<int32_t> ids;
    bool repaired = ReadDatabaseMethodList(*container, ids);
    if (repaired) {
        if (ids.size() < size_t(inNumber))
            ids.resize(size_t(inNumber), 0);
        ids[size_t(inNumber - 1)] = inID;
        repaired = WriteList(ioDatabase, *container, ids);
        ioDatabase.GetMethods()->InvalidateCompiledCode();
    }
    VZqUserLockManager::Release(lock);
    return repaired;
}
