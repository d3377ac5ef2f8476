// The language's texts over the application's localization manager.
#include "resources/localization/VZqLanguageTexts.h"

#include "resources/localization/VZqLocalizationManager.h"

bool VZqLanguageTexts::GetListString(int32_t list, int32_t item, qov::VString& outString)
{
    return LocalizeStrSharpCode(list, item, outString);
}

bool VZqLanguageTexts::LocalizeKey(const qov::VString& key, qov::VString& outString)
{
    VZqLocalizationManager* manager = VZqLocalizationManager::GetApplicationManager();
    return manager != nullptr && manager->LocalizeStringWithKey(key, outString);
}

bool VZqLanguageTexts::LocalizeStrSharpCode(int32_t list, int32_t item, qov::VString& outText)
{
    VZqLocalizationManager* manager = VZqLocalizationManager::GetApplicationManager();
    if (manager != nullptr && manager->LocalizeStrSharpCode(list, item, outText))
        return true;
    outText.Clear();
    return false;
}

bool VZqLanguageTexts::LocalizeString(const qov::VString& key, qov::VString& outText)
{
    VZqLocalizationManager* manager = VZqLocalizationManager::GetApplicationManager();
    return manager != nullptr && manager->LocalizeString(key, nullptr, nullptr, outText);
}

void VZqLanguageTexts::Install()
{
    static VZqLanguageTexts sTexts;   // lives as long as the process: the language keeps a pointer
    SetZqStringLocalizer(&sTexts);
    SetZqLocalizedTexts(&sTexts);
}

void VZqLanguageTexts::Uninstall()
{
    SetZqStringLocalizer(nullptr);
    SetZqLocalizedTexts(nullptr);
}
