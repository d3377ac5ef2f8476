// The language's texts over the application's localization manager.
#include "resources/localization/VZqLanguageTexts.h"

#include "resources/localization/VZqLocalizationManager.h"

bool VZqLanguageTexts::GetListString(int32_t list, int32_t item, qov::VString& outString)
{
    VZqLocalizationManager* manager = VZqLocalizationManager::GetApplicationManager();
    if (manager != nullptr && manager->LocalizeStrSharpCode(list, item, outString))
        return true;
    outString.Clear();
    return false;
}

bool VZqLanguageTexts::LocalizeKey(const qov::VString& key, qov::VString& outString)
{
    VZqLocalizationManager* manager = VZqLocalizationManager::GetApplicationManager();
    return manager != nullptr && manager->LocalizeStringWithKey(key, outString);
}

bool VZqLanguageTexts::GetGroupStrings(const qov::VString& group, std::vector<qov::VString>& outStrings)
{
    VZqLocalizationManager* manager = VZqLocalizationManager::GetApplicationManager();
    return manager != nullptr && manager->GetOrderedStringsOfGroup(group, outStrings);
}

void VZqLanguageTexts::Install()
{
    static VZqLanguageTexts sTexts;   // lives as long as the process: the language keeps a pointer
    SetZqStringLocalizer(&sTexts);
}

void VZqLanguageTexts::Uninstall()
{
    SetZqStringLocalizer(nullptr);
}
