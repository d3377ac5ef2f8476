// The process-wide component table.
#include "platform/fundoipc/components/VComponentManager.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <utility>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundoipc/VFundoIPCErrors.h"

namespace qov {

namespace {

// Built on first use: components register from static initialisers of other files, which may run
// before this file's own statics are constructed.
struct ComponentTable {
    std::mutex fMutex;
    std::map<std::pair<CType, CType>, ComponentCreator> fCreators;   // (type, group)
    std::vector<VFilePath> fLibraries;
};

ComponentTable& ComponentTableGet()
{
    static ComponentTable* sTable = new ComponentTable();   // never destroyed: components may be released late
    return *sTable;
}

// The registered entry for a type in a group (any group when asked so), or null.
const std::pair<const std::pair<CType, CType>, ComponentCreator>* ComponentTableFind(ComponentTable& table, CType inType,
                                                                                      CType inGroup)
{
    if (inGroup != kCOMPONENT_GROUP_ANY) {
        auto found = table.fCreators.find({inType, inGroup});
        return found == table.fCreators.end() ? nullptr : &*found;
    }
    for (const auto& entry : table.fCreators)
        if (entry.first.first == inType)
            return &entry;
    return nullptr;
}

}  // namespace

CComponent* VComponentManager::RetainComponent(CType inType, CType inGroup)
{
    ComponentTable& table = ComponentTableGet();
    ComponentCreator creator = nullptr;
    CType group = inGroup;
    {
        std::lock_guard<std::mutex> lock(table.fMutex);
        if (const auto* entry = ComponentTableFind(table, inType, inGroup)) {
            creator = entry->second;
            group = entry->first.second;
        }
    }
    // The creator runs outside the lock: a component may retain others while it is made.
    return creator != nullptr ? creator(inType, group) : nullptr;
}

bool VComponentManager::IsComponentAvailable(CType inType, CType inGroup)
{
    ComponentTable& table = ComponentTableGet();
    std::lock_guard<std::mutex> lock(table.fMutex);
    return ComponentTableFind(table, inType, inGroup) != nullptr;
}

VError VComponentManager::RegisterComponentCreator(CType inType, CType inGroup, ComponentCreator inCreator)
{
    if (inType == 0 || inGroup == kCOMPONENT_GROUP_ANY || inCreator == nullptr)
        return vThrowError(VE_COMPONENT_BAD_TYPE);
    ComponentTable& table = ComponentTableGet();
    bool inserted;
    {
        std::lock_guard<std::mutex> lock(table.fMutex);
        inserted = table.fCreators.emplace(std::make_pair(inType, inGroup), inCreator).second;
    }
    return inserted ? VE_OK : vThrowError(VE_COMPONENT_ALREADY_REGISTERED);
}

VError VComponentManager::UnRegisterComponentCreator(CType inType, CType inGroup)
{
    ComponentTable& table = ComponentTableGet();
    size_t erased;
    {
        std::lock_guard<std::mutex> lock(table.fMutex);
        erased = table.fCreators.erase({inType, inGroup});
    }
    return erased != 0 ? VE_OK : vThrowError(VE_COMPONENT_NOT_REGISTERED);
}

VError VComponentManager::RegisterComponentLibrary(const VFilePath& inFolder)
{
    struct stat info;
    if (!inFolder.IsValid() || ::stat(inFolder.GetPosixUTF8().c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return vThrowErrorWithPath(VE_COMPONENT_LIBRARY_NOT_FOUND, inFolder.GetPath(FPS_POSIX));

    ComponentTable& table = ComponentTableGet();
    std::lock_guard<std::mutex> lock(table.fMutex);
    for (const VFilePath& known : table.fLibraries)
        if (known == inFolder)
            return VE_OK;
    table.fLibraries.push_back(inFolder);
    return VE_OK;
}

std::vector<VFilePath> VComponentManager::GetRegisteredLibraries()
{
    ComponentTable& table = ComponentTableGet();
    std::lock_guard<std::mutex> lock(table.fMutex);
    return table.fLibraries;
}

}  // namespace qov
