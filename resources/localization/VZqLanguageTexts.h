// The language's localized texts answered by the application's localization manager.
#pragma once

#include "language/text/LegacyInterface.h"

// String lists, keys and error texts of the language, through the application's manager
// (VZqLocalizationManager::GetApplicationManager); without one every lookup fails.
class VZqLanguageTexts : public IZqStringLocalizer {
public:
    bool GetListString(int32_t list, int32_t item, qov::VString& outString) override;
    bool LocalizeKey(const qov::VString& key, qov::VString& outString) override;
    bool GetGroupStrings(const qov::VString& group, std::vector<qov::VString>& outStrings) override;

    // Plugs the process-wide instance into the language.
    static void Install();
    static void Uninstall();
};
