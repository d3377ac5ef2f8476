// Localized texts of the application and of each database: XLIFF through the toolbox localizer,
// then the "STR#" lists of the owner's resource chain; and the choice of the dialect.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/strings/VStringTypes.h"

namespace qov {
class VFile;
class VFolder;
class VLocalizationManager;
}  // namespace qov
class VDBLanguageContext;
class VResourceChain;

// The prefix of keyed references (":xliff:" followed by the key).
extern const qov::VString XLIFF_CUSTOM_LOCALIZATION_STRING_PREFIX;

// The dialect every lookup falls back on; qov::DC_NONE (-2) means no dialect.
constexpr qov::DialectCode kFallbackDialect = 1033;

class VZqLocalizationManager : public qov::VObject, public qov::IRefCountable {
public:
    // Null for qov::DC_NONE. The main localizer loads the dialect's ".lproj" folders at once.
    static VZqLocalizationManager* Create(VResourceChain* chain, qov::DialectCode dialect, qov::VFolder* resourcesFolder);
    // The same over a main localizer already loaded with the dialect's ".lproj" folders of that
    // resources folder (retained and shared, so the texts are read once); null localizer or
    // dialect mismatch loads them anew as above.
    static VZqLocalizationManager* Create(VResourceChain* chain, qov::DialectCode dialect, qov::VFolder* resourcesFolder,
                                          qov::VLocalizationManager* loadedLocalizer);

    // The user's languages from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in that order; with a
    // folder, only a dialect that has a localization folder there is accepted.
    static bool DetectOSLanguage(qov::DialectCode* out, qov::VFolder* folder);
    // Among the ".lproj" folders of the application's resources folder, the one the user prefers
    // (else English, else the first); -2 and false without such folders.
    static bool DetectApplicationLanguage(qov::DialectCode* out);
    static bool DetectDatabaseLanguage(qov::VFolder* resourcesFolder, qov::DialectCode requested, qov::DialectCode* out);
    static bool GetArbitraryLanguage(qov::DialectCode* out, qov::VFolder* resourcesFolder);

    // The application's resources folder (read by DetectApplicationLanguage) and manager (the one
    // LocalizeZqString and FormatLocalizedParameter use). Both are retained; null clears.
    static void SetApplicationResourcesFolder(qov::VFolder* folder);
    static qov::VFolder* RetainApplicationResourcesFolder();   // a new reference, null when none
    static void SetApplicationManager(VZqLocalizationManager* manager);
    static VZqLocalizationManager* GetApplicationManager();   // not retained

    qov::DialectCode GetDialect() const;
    // The toolbox localization inside (not retained), null without one.
    qov::VLocalizationManager* GetMainLocalizer() const { return fMainLocalizer; }
    bool SetDialect(qov::DialectCode dialect);
    VZqLocalizationManager* RetainLocalizationManagerForDialect(qov::DialectCode dialect);
    bool UpdateIfNeeded();
    bool LoadFile(qov::VFile* file, bool flag);

    bool LocalizeString(const qov::VString& text, const std::vector<qov::VString>* objectURL, VDBLanguageContext* context,
                        qov::VString& out);
    bool LocalizeStringWithKey(const qov::VString& key, qov::VString& out);
    bool LocalizeStrSharpCode(long group, long index, qov::VString& out) { return _LocalizeStrSharpCode(group, index, out); }
    bool LocalizeGroupOfStringsWithAStrSharpID(long group, std::vector<qov::VString>& out);
    bool GetOrderedStringsOfGroup(const qov::VString& groupName, std::vector<qov::VString>& out);
    bool GetOrderedStringsOfGroup(long group, std::vector<qov::VString>& out);
    // A file of a localization folder, by its path relative to that folder; names holding ".."
    // or absolute paths are refused (null), so nothing outside the resources folder is reached.
    qov::VFile* RetainLocalizationFile(const qov::VString& fileName);
    int32_t AnalyseStringAndReplaceVariables(const qov::VString& text, VDBLanguageContext* context);

    bool _LocalizeStrSharpCode(long group, long index, qov::VString& out);

protected:
    ~VZqLocalizationManager() override;

private:
    VZqLocalizationManager(VResourceChain* chain, qov::DialectCode dialect, qov::VFolder* resourcesFolder,
                           qov::VLocalizationManager* loadedLocalizer);

    VResourceChain* fChain;
    qov::DialectCode fDialect;
    qov::VFolder* fResourcesFolder;
    qov::VLocalizationManager* fMainLocalizer;
    qov::VLocalizationManager* fOverrideLocalizer = nullptr;
};

// The application's texts.
qov::VString& LocalizeZqString(const qov::VString& key, qov::VString& out);
qov::VString& LocalizeZqString(const char* key, qov::VString& out);
qov::VString& LocalizeZqString(long group, long index, qov::VString& out);
// Replaces the placeholder "{name}" of text with value; other placeholders are kept.
void FormatLocalizedParameter(qov::VString& text, const char* name, qov::VString& value);
