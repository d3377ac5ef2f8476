// Commands on structure files.
#include "commands/StructureFileCommands.h"

#include "language/interpreter/RuntimeZqLink.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

void do_RebuildMissingStructure(runtimezqLink* link)
{
    VString dataPath, structurePath;
    GetStringParam(*link, 1, dataPath);
    GetStringParam(*link, 2, structurePath);
    VRefPtr<CDBZqManager> manager(CDBZqManager::RetainManager(nullptr), VRefPtr<CDBZqManager>::AdoptTag{});
    if (!manager || dataPath.IsEmpty() || structurePath.IsEmpty())
        return;
    VRefPtr<VFile> dataFile(new VFile(dataPath, FPS_SYSTEM), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VFile> structureFile(new VFile(structurePath, FPS_SYSTEM), VRefPtr<VFile>::AdoptTag{});
    manager->RebuildMissingStructure(*structureFile, *dataFile);
}
