// The user's preference files.
#include "app/core/ZqPreferenceFiles.h"

#include <filesystem>

#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"

using namespace qov;

VString GetZqPreferencesFileName()
{
    return VString("Zq Preferences v17.ZqPreferences");
}

VString GetZqShortcutsFileName()
{
    return VString("Zq Shortcuts v17.xml");
}

namespace {

// Copies the first existing file among the older names to the current one, when it is missing.
void CopyFirstOlder(const VFolder& inFolder, const VString& inCurrent, std::initializer_list<const char*> inOlder)
{
    VRefPtr<VFile> current(new VFile(inFolder, inCurrent), VRefPtr<VFile>::AdoptTag{});
    if (!current->IsValid() || current->Exists())
        return;
    for (const char* name : inOlder) {
        VRefPtr<VFile> older(new VFile(inFolder, VString(name)), VRefPtr<VFile>::AdoptTag{});
        if (older->IsValid() && older->Exists()) {
            older->CopyTo(current->GetPath());
            return;
        }
    }
}

}  // namespace

void MigrateZqPreferenceFiles(const VFolder& inPreferencesFolder)
{
    StErrorContextInstaller quiet(false, true);
    CopyFirstOlder(inPreferencesFolder, GetZqPreferencesFileName(),
                   {"Zq Preferences v16.ZqPreferences", "Zq Preferences v15.ZqPreferences",
                    "Zq Preferences v14.ZqPreferences", "Zq Preferences v13.ZqPreferences"});
    CopyFirstOlder(inPreferencesFolder, GetZqShortcutsFileName(),
                   {"Zq Shortcuts v16.xml", "Zq Shortcuts v15.xml", "Zq Shortcuts v14.xml", "ZqShortcutsv13.xml"});
    VRefPtr<VFolder> favorites(new VFolder(inPreferencesFolder, VString("Favorites v17")), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VFolder> older(new VFolder(inPreferencesFolder, VString("Favorites v16")), VRefPtr<VFolder>::AdoptTag{});
    if (favorites->IsValid() && !favorites->Exists() && older->Exists()) {
        VString from, to;
        older->GetPath(from, FPS_POSIX);
        favorites->GetPath(to, FPS_POSIX);
        std::error_code error;
        std::filesystem::copy(from.ToUTF8(), to.ToUTF8(), std::filesystem::copy_options::recursive, error);
    }
}
