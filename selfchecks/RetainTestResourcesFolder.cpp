#include "selfchecks/RetainTestResourcesFolder.h"

#include <cstdlib>

#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

VFolder* RetainTestResourcesFolder(const VString& inName)
{
    if (inName.IsNull() || inName.IsEmpty())
        return nullptr;

    const char* resourcesPath = std::getenv("RESOURCES_PATH");
    if (resourcesPath == nullptr)
        return nullptr;

    // The variable is written with "/" separators; the paths below are in the system style.
    VString relative(resourcesPath);
    relative.ExchangeRawString(VString("/"), VString(":"), 1, 100);

    VString fullPath = VProcess::Get()->GetExecutableFolderPath().GetPath(FPS_SYSTEM);
    fullPath.AppendString(relative);

    VFilePath path(fullPath, FPS_SYSTEM);
    path.ToSubFolder(inName);
    return new VFolder(path);
}
