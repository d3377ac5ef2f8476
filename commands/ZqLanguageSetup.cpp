// The language as a program runs it.
#include "commands/ZqLanguageSetup.h"

#include <memory>

#include "language/interpreter/VLegacyLanguage.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/markon/localization/VLocalizationManager.h"

qov::VLocalizationManager* RetainEnglishLanguageLocalizer(const std::string& resourcesFolder)
{
    qov::VRefPtr<qov::VLocalizationManager> manager(new qov::VLocalizationManager(qov::DC_ENGLISH_US), false);
    qov::VRefPtr<qov::VFolder> folder(
            new qov::VFolder(qov::VString(resourcesFolder.c_str(), qov::VTC_UTF_8) + qov::VString("/"), qov::FPS_POSIX),
            false);
    if (!manager->LoadDefaultLocalizationFolders(folder.Get()))
        return nullptr;
    return qov::RetainRefCountable(manager.Get());
}

VLegacyLanguage* CreateZqLanguage(qov::VLocalizationManager* manager, bool english, const std::string& resourcesFolder)
{
    // The implementations of this folder registered themselves when the program loaded (the
    // library is linked whole); the declarations take them as the language starts.
    auto language = std::make_unique<VLegacyLanguage>();
    if (manager == nullptr || !language->Init(manager, english, resourcesFolder))
        return nullptr;
    return language.release();
}
