// The localization manager: XLIFF first, "STR#" lists of the resource chain second.
#include "resources/localization/VZqLocalizationManager.h"

#include <unicode/uloc.h>

#include <cstdlib>
#include <mutex>

#include "language/syntax/Formula.h"
#include "language/text/LegacyCodePage.h"
#include "language/interpreter/VDataSource.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "resources/localization/VResourceChain.h"

using qov::DialectCode;
using qov::VString;

const VString XLIFF_CUSTOM_LOCALIZATION_STRING_PREFIX(":xliff:");

namespace {

const VString kFormObjectKeySeparator("#}[{@");
const VString kProjectFormTableName("[ProjectForm]");
constexpr qov::UniChar kLozenge = 0x25CA;
constexpr int16_t kInterprocessScope = 2;

std::mutex sLocalizationAppMutex;
VZqLocalizationManager* sLocalizationAppManager = nullptr;
qov::VFolder* sLocalizationAppFolder = nullptr;

// A language name or tag to a dialect: as an ISO name (BCP 47) first, then as an RFC 3066bis code.
bool LocalizationDialectOfName(const VString& name, DialectCode& out)
{
    if (name.IsEmpty())
        return false;
    return qov::VIntlMgr::GetDialectCodeWithBCP47LanguageCode(name, out) ||
           qov::VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(name, out, true, true) ||
           qov::VLocalizationManager::GetDialectOfLocalizationName(name, out);
}

// "de_DE.UTF-8@euro" gives the canonical tag "de-DE"; "C" and "POSIX" give nothing.
VString LocalizationCanonicalTag(const std::string& entry)
{
    std::string locale = entry.substr(0, entry.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return VString();
    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(locale.c_str(), canonical, sizeof canonical, &status);
    if (U_FAILURE(status))
        return VString();
    char tag[ULOC_FULLNAME_CAPACITY] = {};
    status = U_ZERO_ERROR;
    uloc_toLanguageTag(canonical, tag, sizeof tag, true, &status);
    if (U_FAILURE(status) || tag[0] == 0 || std::string(tag) == "und")
        return VString();
    return VString(tag, qov::VTC_UTF_8);
}

// The user's preferred languages, best first, from the environment.
std::vector<VString> LocalizationPreferredLanguages()
{
    std::vector<VString> tags;
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr)
            continue;
        std::string list(value);
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (VString tag = LocalizationCanonicalTag(list.substr(start, end - start)); !tag.IsEmpty())
                tags.push_back(tag);
            start = end + 1;
        }
    }
    return tags;
}

bool LocalizationHasFolders(DialectCode dialect, qov::VFolder* folder)
{
    std::vector<qov::VRefPtr<qov::VFolder>> folders;
    return folder != nullptr && qov::VLocalizationManager::GetLocalizationFoldersWithDialect(dialect, folder, folders);
}

// The names (without extension) of the ".lproj" sub-folders, in the folder's order.
std::vector<VString> LocalizationProjectNames(qov::VFolder* folder)
{
    std::vector<VString> names;
    std::vector<qov::VRefPtr<qov::VFolder>> folders;
    if (folder == nullptr || !folder->Exists() || folder->RetainContents(nullptr, &folders) != qov::VE_OK)
        return names;
    const VString extension(".lproj");
    for (const auto& sub : folders) {
        VString name;
        sub->GetName(name);
        if (name.GetLength() > extension.GetLength() &&
            name.GetSubString(name.GetLength() - extension.GetLength() + 1, extension.GetLength()).EqualToString(extension, false))
            names.push_back(name.GetSubString(1, name.GetLength() - extension.GetLength()));
    }
    return names;
}

qov::VLocalizationManager* LocalizationNewLocalizer(DialectCode dialect, qov::VFolder* folder, bool* outLoaded)
{
    auto* localizer = new qov::VLocalizationManager(dialect);
    const bool loaded = folder != nullptr && localizer->LoadDefaultLocalizationFolders(folder);
    if (outLoaded != nullptr)
        *outLoaded = loaded;
    return localizer;
}

// A relative path that stays below the folder it is resolved in: no absolute path, no "..".
bool LocalizationIsContainedPath(const VString& name)
{
    const std::string path = name.ToUTF8();
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path[0] == '~')
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find_first_of("/\\", start), path.size());
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

VZqLocalizationManager::VZqLocalizationManager(VResourceChain* chain, DialectCode dialect, qov::VFolder* resourcesFolder,
                                               qov::VLocalizationManager* loadedLocalizer)
    : fChain(qov::RetainRefCountable(chain)),
      fDialect(dialect),
      fResourcesFolder(qov::RetainRefCountable(resourcesFolder)),
      fMainLocalizer(loadedLocalizer != nullptr ? qov::RetainRefCountable(loadedLocalizer)
                                                : LocalizationNewLocalizer(dialect, resourcesFolder, nullptr))
{
}

VZqLocalizationManager::~VZqLocalizationManager()
{
    qov::ReleaseRefCountable(&fOverrideLocalizer);
    qov::ReleaseRefCountable(&fMainLocalizer);
    qov::ReleaseRefCountable(&fChain);
    qov::ReleaseRefCountable(&fResourcesFolder);
}

VZqLocalizationManager* VZqLocalizationManager::Create(VResourceChain* chain, DialectCode dialect, qov::VFolder* resourcesFolder)
{
    if (dialect == qov::DC_NONE)
        return nullptr;
    return new VZqLocalizationManager(chain, dialect, resourcesFolder, nullptr);
}

VZqLocalizationManager* VZqLocalizationManager::Create(VResourceChain* chain, DialectCode dialect,
                                                       qov::VFolder* resourcesFolder,
                                                       qov::VLocalizationManager* loadedLocalizer)
{
    if (dialect == qov::DC_NONE)
        return nullptr;
    if (loadedLocalizer != nullptr && loadedLocalizer->GetDialectCode() != dialect)
        loadedLocalizer = nullptr;
    return new VZqLocalizationManager(chain, dialect, resourcesFolder, loadedLocalizer);
}

bool VZqLocalizationManager::DetectOSLanguage(DialectCode* out, qov::VFolder* folder)
{
    for (const VString& tag : LocalizationPreferredLanguages()) {
        DialectCode dialect = 0;
        if (!LocalizationDialectOfName(tag, dialect))
            continue;
        if (folder != nullptr && !LocalizationHasFolders(dialect, folder))
            continue;
        *out = dialect;
        return true;
    }
    return false;
}

bool VZqLocalizationManager::DetectApplicationLanguage(DialectCode* out)
{
    qov::VRefPtr<qov::VFolder> folder;
    {
        std::lock_guard lock(sLocalizationAppMutex);
        folder = qov::VRefPtr<qov::VFolder>(sLocalizationAppFolder);
    }
    const std::vector<VString> names = LocalizationProjectNames(folder.Get());
    if (names.empty()) {
        *out = qov::DC_NONE;
        return false;
    }
    // The first preferred language that one of the folders serves; else English; else the first.
    const VString* chosen = nullptr;
    for (const VString& tag : LocalizationPreferredLanguages()) {
        DialectCode wanted = 0;
        if (!LocalizationDialectOfName(tag, wanted))
            continue;
        for (const VString& name : names) {
            DialectCode dialect = 0;
            if (LocalizationDialectOfName(name, dialect) &&
                qov::VIntlMgr::GetPrimaryLanguage(dialect) == qov::VIntlMgr::GetPrimaryLanguage(wanted)) {
                chosen = &name;
                break;
            }
        }
        if (chosen != nullptr)
            break;
    }
    for (size_t i = 0; chosen == nullptr && i < names.size(); ++i) {
        DialectCode dialect = 0;
        if (LocalizationDialectOfName(names[i], dialect) && qov::VIntlMgr::GetPrimaryLanguage(dialect) == 0x09)
            chosen = &names[i];
    }
    if (chosen == nullptr)
        chosen = &names.front();
    if (!LocalizationDialectOfName(*chosen, *out))
        *out = kFallbackDialect;
    return true;
}

bool VZqLocalizationManager::GetArbitraryLanguage(DialectCode* out, qov::VFolder* resourcesFolder)
{
    for (const VString& name : LocalizationProjectNames(resourcesFolder)) {
        DialectCode dialect = 0;
        if (LocalizationDialectOfName(name, dialect)) {
            *out = dialect;
            return true;
        }
    }
    return false;
}

bool VZqLocalizationManager::DetectDatabaseLanguage(qov::VFolder* resourcesFolder, DialectCode requested, DialectCode* out)
{
    *out = qov::DC_NONE;
    if (!LocalizationProjectNames(resourcesFolder).empty()) {
        if (requested != qov::DC_NONE && LocalizationHasFolders(requested, resourcesFolder)) {
            *out = requested;
            return true;
        }
        if (DetectOSLanguage(out, resourcesFolder))
            return true;
        DialectCode application = kFallbackDialect;
        if (VZqLocalizationManager* manager = GetApplicationManager())
            application = manager->GetDialect();
        if (LocalizationHasFolders(application, resourcesFolder)) {
            *out = application;
            return true;
        }
        if (LocalizationHasFolders(kFallbackDialect, resourcesFolder)) {
            *out = kFallbackDialect;
            return true;
        }
        if (GetArbitraryLanguage(out, resourcesFolder))
            return true;
        *out = kFallbackDialect;
        return false;
    }
    if (requested != qov::DC_NONE)
        *out = requested;
    else if (!DetectOSLanguage(out, nullptr))
        *out = kFallbackDialect;
    return true;
}

void VZqLocalizationManager::SetApplicationResourcesFolder(qov::VFolder* folder)
{
    std::lock_guard lock(sLocalizationAppMutex);
    qov::CopyRefCountable(&sLocalizationAppFolder, folder);
}

qov::VFolder* VZqLocalizationManager::RetainApplicationResourcesFolder()
{
    std::lock_guard lock(sLocalizationAppMutex);
    return qov::RetainRefCountable(sLocalizationAppFolder);
}

void VZqLocalizationManager::SetApplicationManager(VZqLocalizationManager* manager)
{
    std::lock_guard lock(sLocalizationAppMutex);
    qov::CopyRefCountable(&sLocalizationAppManager, manager);
}

VZqLocalizationManager* VZqLocalizationManager::GetApplicationManager()
{
    std::lock_guard lock(sLocalizationAppMutex);
    return sLocalizationAppManager;
}

DialectCode VZqLocalizationManager::GetDialect() const
{
    return fOverrideLocalizer != nullptr ? fOverrideLocalizer->GetDialectCode() : fDialect;
}

bool VZqLocalizationManager::SetDialect(DialectCode dialect)
{
    if (dialect == fDialect) {
        qov::ReleaseRefCountable(&fOverrideLocalizer);
        return true;
    }
    if (fOverrideLocalizer != nullptr && fOverrideLocalizer->GetDialectCode() == dialect)
        return true;
    bool loaded = false;
    qov::VLocalizationManager* localizer = LocalizationNewLocalizer(dialect, fResourcesFolder, &loaded);
    if (loaded)
        std::swap(localizer, fOverrideLocalizer);
    qov::ReleaseRefCountable(&localizer);
    return loaded;
}

VZqLocalizationManager* VZqLocalizationManager::RetainLocalizationManagerForDialect(DialectCode dialect)
{
    if (dialect == fDialect)
        return qov::RetainRefCountable(this);
    return Create(nullptr, dialect, fResourcesFolder);
}

bool VZqLocalizationManager::UpdateIfNeeded()
{
    bool ok = fMainLocalizer->UpdateIfNeeded();
    if (fOverrideLocalizer != nullptr)
        ok = fOverrideLocalizer->UpdateIfNeeded() && ok;
    return ok;
}

bool VZqLocalizationManager::LoadFile(qov::VFile* file, bool flag)
{
    return file != nullptr && fMainLocalizer->LoadFile(file, flag) == qov::VE_OK;
}

int32_t VZqLocalizationManager::AnalyseStringAndReplaceVariables(const VString& text, VDBLanguageContext* context)
{
    VString name;
    if (text.GetLength() >= 1 && text.GetUniChar(1) == kLozenge)
        name = text.GetSubString(2, text.GetLength() - 1);
    else if (text.BeginsWith(VString("<>"), true))
        name = text.GetSubString(3, text.GetLength() - 2);
    else
        return text.GetLong();
    if (context == nullptr)
        return 0;
    champoper token{};
    token.kind = globglobvar;
    VStringToMacPString(name, token.Bytes() + 2, 256);
    VDataSource_variable variable(context, token, 0);
    (void)kInterprocessScope;   // the token kind above selects the interprocess scope
    int32_t value = 0;
    return variable.GetLong(value) == 0 ? value : 0;
}

bool VZqLocalizationManager::LocalizeString(const VString& inText, const std::vector<VString>* objectURL,
                                            VDBLanguageContext* context, VString& out)
{
    const VString text(inText);   // callers may localize a text in place: out can be the text itself
    bool recognised = false;
    bool found = false;
    if (!text.IsEmpty()) {
        // 1. ":group,index"
        if (text.GetUniChar(1) == ':') {
            if (const qov::VIndex comma = text.FindUniChar(','); comma > 0) {
                VString group = text.GetSubString(2, comma - 2);
                VString index = text.GetSubString(comma + 1, text.GetLength() - comma);
                group.TrimeSpaces();
                index.TrimeSpaces();
                const int32_t groupNumber = AnalyseStringAndReplaceVariables(group, context);
                const int32_t indexNumber = AnalyseStringAndReplaceVariables(index, context);
                if (groupNumber != 0 && indexNumber > 0) {
                    recognised = true;
                    found = _LocalizeStrSharpCode(groupNumber, indexNumber, out);
                }
            }
        }
        // 2. ":xliff:key"
        const qov::VIndex prefixLength = XLIFF_CUSTOM_LOCALIZATION_STRING_PREFIX.GetLength();
        if (!recognised && text.GetLength() > prefixLength && text.BeginsWith(XLIFF_CUSTOM_LOCALIZATION_STRING_PREFIX, false)) {
            recognised = true;
            found = LocalizeStringWithKey(text.GetSubString(prefixLength + 1, text.GetLength() - prefixLength), out);
        }
    }
    // 3. the key of a form object: table (or "[ProjectForm]"), form and object names.
    if (!recognised && objectURL != nullptr && objectURL->size() >= 2 && !(*objectURL)[0].IsEmpty() &&
        !(*objectURL)[1].IsEmpty()) {
        VString key = objectURL->size() >= 3 && !(*objectURL)[2].IsEmpty() ? (*objectURL)[2] : kProjectFormTableName;
        key += kFormObjectKeySeparator;
        key += (*objectURL)[1];
        key += kFormObjectKeySeparator;
        key += (*objectURL)[0];
        found = LocalizeStringWithKey(key, out);
    }
    if (!found)
        out = text;
    return found;
}

bool VZqLocalizationManager::LocalizeStringWithKey(const VString& key, VString& out)
{
    if (fOverrideLocalizer != nullptr && fOverrideLocalizer->LocalizeStringWithKey(key, out))
        return true;
    return fMainLocalizer->LocalizeStringWithKey(key, out);
}

bool VZqLocalizationManager::_LocalizeStrSharpCode(long group, long index, VString& out)
{
    const qov::STRSharpCodes codes{qov::sLONG(group), qov::sLONG(index)};
    if (fOverrideLocalizer != nullptr && fOverrideLocalizer->LocalizeStringWithSTRSharpCodes(codes, out))
        return true;
    if (fMainLocalizer->LocalizeStringWithSTRSharpCodes(codes, out))
        return true;
    if (fChain == nullptr)
        return false;
    unsigned char entry[256];
    fChain->GetIndString(entry, int16_t(group & 0xFFFF), int16_t(index & 0xFFFF));
    out.Clear();
    return entry[0] != 0 && MacStringToVString(entry + 1, entry[0], out);
}

bool VZqLocalizationManager::LocalizeGroupOfStringsWithAStrSharpID(long group, std::vector<VString>& out)
{
    if (fOverrideLocalizer != nullptr && fOverrideLocalizer->LocalizeGroupOfStringsWithAStrSharpID(qov::sLONG(group), out))
        return !out.empty();
    if (fMainLocalizer->LocalizeGroupOfStringsWithAStrSharpID(qov::sLONG(group), out))
        return !out.empty();
    if (fChain == nullptr)
        return !out.empty();
    std::lock_guard lock(ResourceManagerMutex());
    Handle list = fChain->GetResource('STR#', int16_t(group & 0xFFFF));
    if (list == nullptr)
        return !out.empty();
    const auto* bytes = reinterpret_cast<const uint8_t*>(*list);
    const int32_t size = GetHandleSize(list);
    const int32_t count = size >= 2 ? (bytes[0] << 8) | bytes[1] : 0;
    out.assign(size_t(count), VString());
    int32_t at = 2;
    for (int32_t i = 0; i < count && at < size && at + 1 + bytes[at] <= size; ++i) {
        MacStringToVString(bytes + at + 1, bytes[at], out[size_t(i)]);
        at += 1 + bytes[at];
    }
    return !out.empty();
}

bool VZqLocalizationManager::GetOrderedStringsOfGroup(const VString& groupName, std::vector<VString>& out)
{
    if (fOverrideLocalizer != nullptr && fOverrideLocalizer->GetOrderedStringsOfGroup(groupName, out))
        return true;
    return fMainLocalizer->GetOrderedStringsOfGroup(groupName, out);
}

bool VZqLocalizationManager::GetOrderedStringsOfGroup(long group, std::vector<VString>& out)
{
    out.clear();
    VString text;
    for (long index = 1; _LocalizeStrSharpCode(group, index, text); ++index)
        out.push_back(text);
    return !out.empty();
}

qov::VFile* VZqLocalizationManager::RetainLocalizationFile(const VString& fileName)
{
    if (fResourcesFolder == nullptr || !LocalizationIsContainedPath(fileName))
        return nullptr;
    bool overrideFound = false, mainFound = false, fallbackFound = false;
    const DialectCode mainDialect = fMainLocalizer->GetDialectCode();
    const DialectCode overrideDialect = fOverrideLocalizer != nullptr ? fOverrideLocalizer->GetDialectCode() : qov::DC_NONE;
    if (fOverrideLocalizer != nullptr)
        if (qov::VFile* file = qov::VLocalizationManager::RetainLocalizationFile(fResourcesFolder, fileName, overrideDialect, &overrideFound))
            return file;
    if (qov::VFile* file = qov::VLocalizationManager::RetainLocalizationFile(fResourcesFolder, fileName, mainDialect, &mainFound))
        return file;
    if (mainDialect != kFallbackDialect && overrideDialect != kFallbackDialect)
        if (qov::VFile* file = qov::VLocalizationManager::RetainLocalizationFile(fResourcesFolder, fileName, kFallbackDialect, &fallbackFound))
            return file;
    DialectCode arbitrary = 0;
    if (!overrideFound && !mainFound && !fallbackFound && GetArbitraryLanguage(&arbitrary, fResourcesFolder))
        if (qov::VFile* file = qov::VLocalizationManager::RetainLocalizationFile(fResourcesFolder, fileName, arbitrary))
            return file;
    VString path;
    fResourcesFolder->GetPath(path, qov::FPS_POSIX);
    if (!path.IsEmpty() && path.GetUniChar(path.GetLength()) != '/')
        path += VString("/");
    path += fileName;
    qov::VRefPtr<qov::VFile> direct(new qov::VFile(path, qov::FPS_POSIX), false);
    return direct->Exists() ? qov::RetainRefCountable(direct.Get()) : nullptr;
}

// ---------------------------------------------------------------------------------------------

VString& LocalizeZqString(const VString& key, VString& out)
{
    VString text(XLIFF_CUSTOM_LOCALIZATION_STRING_PREFIX);
    text += key;
    if (VZqLocalizationManager* manager = VZqLocalizationManager::GetApplicationManager())
        manager->LocalizeString(text, nullptr, nullptr, out);
    else
        out = text;
    return out;
}

VString& LocalizeZqString(const char* key, VString& out)
{
    return LocalizeZqString(VString(key, qov::VTC_UTF_8), out);
}

VString& LocalizeZqString(long group, long index, VString& out)
{
    VZqLocalizationManager* manager = VZqLocalizationManager::GetApplicationManager();
    if ((manager == nullptr || !manager->_LocalizeStrSharpCode(group, index, out)) && out.IsEmpty()) {
        char text[48];
        std::snprintf(text, sizeof text, "STR# %ld,%ld", group, index);
        out = VString(text, qov::VTC_UTF_8);
    }
    return out;
}

void FormatLocalizedParameter(VString& text, const char* name, VString& value)
{
    if (name == nullptr)
        return;
    qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, false);
    bag->SetString(qov::VValueBag::StKey(name), value);
    text.Format(bag.Get(), false);
}
