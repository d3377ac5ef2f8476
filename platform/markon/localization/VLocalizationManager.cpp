// XLIFF localization.
#include "platform/markon/localization/VLocalizationManager.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <unordered_map>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/markon/localization/VXLIFFDocumentCache.h"
#include "platform/markon/xml/VXMLParser.h"

namespace qov {

namespace fs = std::filesystem;

// The stamp by which a reload notices a change: size and modification time to the nanosecond.
// Outside the anonymous namespace: the manager's own Source keeps stamps.
struct LocalizationFileStamp {
    sLONG8 fSize = 0;
    sLONG8 fTime = 0;   // nanoseconds
    bool operator==(const LocalizationFileStamp&) const = default;
};

namespace {

bool LocalizationIsXLIFFName(const fs::path& inPath)
{
    std::string extension = inPath.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".xlf" || extension == ".xliff";
}

bool LocalizationStampOf(const fs::path& inPath, LocalizationFileStamp& outStamp)
{
    // A file that vanished is a change to notice, not an error to report.
    StErrorContextInstaller quiet(false, true);
    VRefPtr<VFile> file(new VFile(VString(inPath.string()), FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    return file->GetSize(&outStamp.fSize) == VE_OK && file->GetModificationTime(nullptr, &outStamp.fTime) == VE_OK;
}

// The XLIFF files of a folder, sorted by name so that the load order never depends on the disk.
std::vector<fs::path> LocalizationListFolder(const fs::path& inFolder, bool inRecursive)
{
    std::vector<fs::path> files;
    std::error_code ec;
    if (inRecursive) {
        for (fs::recursive_directory_iterator it(inFolder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && LocalizationIsXLIFFName(it->path()))
                files.push_back(it->path());
        }
    } else {
        for (fs::directory_iterator it(inFolder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && LocalizationIsXLIFFName(it->path()))
                files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::u16string LocalizationKeyOf(const VString& inText)
{
    return std::u16string(inText.View());
}

bool LocalizationReadNumber(const VString& inText, sLONG8& outNumber)
{
    std::u16string_view text = inText.View();
    if (text.empty() || text.size() > 18)
        return false;
    bool negative = text[0] == u'-';
    size_t i = negative ? 1 : 0;
    if (i == text.size())
        return false;
    sLONG8 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        value = value * 10 + (text[i] - u'0');
    }
    outNumber = negative ? -value : value;
    return true;
}

std::string LocalizationPosixPath(const VFile& inFile)
{
    VString path;
    inFile.GetPath(path, FPS_POSIX);
    return path.ToUTF8();
}

std::string LocalizationPosixPath(const VFolder& inFolder)
{
    VString path;
    inFolder.GetPath(path, FPS_POSIX);
    return path.ToUTF8();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct VLocalizationManager::Store {
    struct GroupEntry {
        sLONG8 fOrder;      // numeric id, or after every number in file order
        bool fNumeric;
        std::u16string fID;
        VString fText;
    };
    std::unordered_map<std::u16string, VString> fKeys;
    std::map<std::pair<sLONG, sLONG>, VString> fLists;
    std::unordered_map<std::u16string, std::vector<GroupEntry>> fGroups;
    // For each group, where the entry of each non-empty unit id stands in fGroups.
    std::unordered_map<std::u16string, std::unordered_map<std::u16string, size_t>> fGroupEntryIndex;
    // The groups whole: their bags are only made when asked for.
    std::vector<std::pair<std::u16string, VXLIFFGroup>> fGroupBagsByRestype;
    std::unordered_map<std::u16string, VXLIFFGroup> fGroupBagsByName;
    sLONG8 fNextNonNumeric = 0;
};

struct VLocalizationManager::Source {
    bool fIsFolder = false;
    std::string fPath;
    bool fFlag = false;   // replace-existing for a file, recursive for a folder
    std::map<std::string, LocalizationFileStamp> fSnapshot;
};

// The manager reads XML all its life: it keeps the XML library started for that long.
VLocalizationManager::VLocalizationManager(DialectCode inDialect)
    : fDialect(inDialect), fStore(std::make_unique<Store>()), fXMLStarted(VXMLParser::Init())
{
}

VLocalizationManager::~VLocalizationManager()
{
    fStore.reset();
    fSources.clear();
    if (fXMLStarted)
        VXMLParser::DeInit();
}

namespace {

// Reads one parsed XLIFF document into a store.
class VXLIFFStoreLoader {
public:
    VXLIFFStoreLoader(DialectCode inDialect, bool inReplace)
        : fDialect(inDialect), fReplace(inReplace)
    {
    }

    bool FileLanguageMatches(const VString& language) const
    {
        if (language.IsEmpty())
            return true;
        DialectCode fileDialect = 0;
        if (!VLocalizationManager::GetDialectOfLocalizationName(language, fileDialect))
            return false;
        return VIntlMgr::GetPrimaryLanguage(fileDialect) == VIntlMgr::GetPrimaryLanguage(fDialect);
    }

    // What the units of a group take from it, read once for the whole group.
    struct GroupNames {
        VString fName;
        VString fRestype;
        std::u16string fKey;          // fName as a key
        bool fIsList = false;         // restype "x-STR#" with a number for a name in range
        sLONG fListID = 0;
    };

    // The units keyed directly in a file's body, then its groups.
    template <class StoreT>
    void LoadFile(StoreT& ioStore, const VXLIFFContent::File& inFile)
    {
        for (const auto& [key, text] : inFile.fKeyedUnits)
            _Put(ioStore.fKeys, LocalizationKeyOf(key), text);
        for (const VXLIFFGroup& group : inFile.fGroups)
            _LoadGroup(ioStore, group);
    }

private:
    template <class StoreT>
    void _LoadGroup(StoreT& ioStore, const VXLIFFGroup& inGroup)
    {
        _RegisterGroupBag(ioStore, inGroup);
        GroupNames names;
        names.fName = inGroup.GetName();
        names.fRestype = inGroup.GetRestype();
        names.fKey = LocalizationKeyOf(names.fName);
        sLONG8 listID = 0;
        names.fIsList = names.fRestype.EqualToStringRaw(VString("x-STR#")) && LocalizationReadNumber(names.fName, listID) &&
                        listID >= -MaxLongInt && listID <= MaxLongInt;
        names.fListID = sLONG(listID);
        // The group's entries and their index in the store, found at its first unit.
        decltype(&ioStore.fGroups[names.fKey]) entries = nullptr;
        decltype(&ioStore.fGroupEntryIndex[names.fKey]) entryIndex = nullptr;
        for (const VXLIFFGroup::Unit& unit : inGroup.GetUnits())
            _LoadUnit(ioStore, unit, names, entries, entryIndex);
        for (const VXLIFFGroup& group : inGroup.GetGroups())
            _LoadGroup(ioStore, group);
    }

    template <class StoreT>
    void _RegisterGroupBag(StoreT& ioStore, const VXLIFFGroup& inGroup)
    {
        ioStore.fGroupBagsByRestype.emplace_back(LocalizationKeyOf(inGroup.GetRestype()), inGroup);
        if (!inGroup.GetName().IsEmpty()) {
            auto [slot, isNew] = ioStore.fGroupBagsByName.emplace(LocalizationKeyOf(inGroup.GetName()), inGroup);
            if (!isNew && fReplace)
                slot->second = inGroup;
        }
    }

    template <class Map, class Key>
    void _Put(Map& ioMap, const Key& inKey, const VString& inText)
    {
        auto [it, inserted] = ioMap.emplace(inKey, inText);
        if (!inserted && fReplace)
            it->second = inText;
    }

    template <class StoreT, class Entries, class EntryIndex>
    void _LoadUnit(StoreT& ioStore, const VXLIFFGroup::Unit& inUnit, const GroupNames& inGroup, Entries*& ioEntries,
                   EntryIndex*& ioEntryIndex)
    {
        const VString& text = inUnit.fText;
        const VString& id = inUnit.fID;
        if (!inUnit.fKey.IsEmpty())
            _Put(ioStore.fKeys, LocalizationKeyOf(inUnit.fKey), text);

        sLONG8 number = 0;
        bool numericID = LocalizationReadNumber(id, number);
        if (inGroup.fIsList && numericID && number >= -MaxLongInt && number <= MaxLongInt)
            _Put(ioStore.fLists, std::make_pair(inGroup.fListID, sLONG(number)), text);
        if (inGroup.fName.IsEmpty())
            return;
        if (ioEntries == nullptr) {
            ioEntries = &ioStore.fGroups[inGroup.fKey];
            ioEntryIndex = &ioStore.fGroupEntryIndex[inGroup.fKey];
        }
        auto& entries = *ioEntries;
        std::u16string unitID = LocalizationKeyOf(id);
        // A unit id seen before in the group keeps its first place (and text, unless replacing).
        if (!unitID.empty()) {
            auto [where, isNew] = ioEntryIndex->emplace(unitID, entries.size());
            if (!isNew) {
                if (fReplace)
                    entries[where->second].fText = text;
                return;
            }
        }
        typename StoreT::GroupEntry entry;
        entry.fNumeric = numericID;
        entry.fOrder = numericID ? number : ioStore.fNextNonNumeric++;
        entry.fID = std::move(unitID);
        entry.fText = text;
        entries.push_back(std::move(entry));
    }

    DialectCode fDialect;
    bool fReplace;
};

}  // namespace

VError VLocalizationManager::_LoadFileLocked(const VString& inPosixPath, bool inReplaceExisting)
{
    VRefPtr<VFile> file(new VFile(inPosixPath, FPS_POSIX), VRefPtr<VFile>::AdoptTag{});
    if (!file->Exists())
        return vThrowErrorWithPath(VE_FILE_NOT_FOUND, inPosixPath);
    VXLIFFContent content;
    VError error = LoadXLIFFContent(inPosixPath, content);
    if (error != VE_OK)
        return error;
    VXLIFFStoreLoader loader(fDialect, inReplaceExisting);
    for (const VXLIFFContent::File& fileContent : content.fFiles) {
        if (fileContent.fHasBody && loader.FileLanguageMatches(fileContent.fLanguage))
            loader.LoadFile(*fStore, fileContent);
    }
    return VE_OK;
}

VError VLocalizationManager::LoadFile(const VFile* inFile, bool inReplaceExisting)
{
    if (inFile == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    try {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        Source source;
        source.fPath = LocalizationPosixPath(*inFile);
        source.fFlag = inReplaceExisting;
        LocalizationFileStamp stamp;
        if (LocalizationStampOf(source.fPath, stamp))
            source.fSnapshot[source.fPath] = stamp;
        VError error = _LoadFileLocked(VString(source.fPath), inReplaceExisting);
        if (error == VE_OK)
            fSources.push_back(std::move(source));
        return error;
    } catch (...) {
        return vThrowError(VE_UNKNOWN_ERROR);
    }
}

VError VLocalizationManager::_ScanFolderLocked(const VString& inPosixPath, bool inRecursive)
{
    VError result = VE_OK;
    for (const fs::path& path : LocalizationListFolder(fs::path(inPosixPath.ToUTF8()), inRecursive)) {
        VError error = _LoadFileLocked(VString(path.string()), false);
        if (result == VE_OK)
            result = error;
    }
    return result;
}

VError VLocalizationManager::ScanAndLoadFolder(const VFolder* inFolder, bool inRecursive)
{
    if (inFolder == nullptr)
        return vThrowError(VE_INVALID_PARAMETER);
    try {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        Source source;
        source.fIsFolder = true;
        source.fPath = LocalizationPosixPath(*inFolder);
        source.fFlag = inRecursive;
        std::error_code ec;
        if (!fs::is_directory(source.fPath, ec))
            return vThrowErrorWithPath(VE_FOLDER_NOT_FOUND, VString(source.fPath));
        for (const fs::path& path : LocalizationListFolder(source.fPath, inRecursive)) {
            LocalizationFileStamp stamp;
            if (LocalizationStampOf(path, stamp))
                source.fSnapshot[path.string()] = stamp;
        }
        VError error = _ScanFolderLocked(VString(source.fPath), inRecursive);
        fSources.push_back(std::move(source));   // watched even when one of its files was bad
        return error;
    } catch (...) {
        return vThrowError(VE_UNKNOWN_ERROR);
    }
}

bool VLocalizationManager::_HasChangedLocked() const
{
    for (const Source& source : fSources) {
        std::map<std::string, LocalizationFileStamp> now;
        if (source.fIsFolder) {
            for (const fs::path& path : LocalizationListFolder(source.fPath, source.fFlag)) {
                LocalizationFileStamp stamp;
                if (LocalizationStampOf(path, stamp))
                    now[path.string()] = stamp;
            }
        } else {
            LocalizationFileStamp stamp;
            if (LocalizationStampOf(source.fPath, stamp))
                now[source.fPath] = stamp;
        }
        if (now != source.fSnapshot)
            return true;
    }
    return false;
}

bool VLocalizationManager::_ReloadAllLocked()
{
    // Start from nothing and replay every load in its first order, so priorities stay the same.
    fStore = std::make_unique<Store>();
    bool ok = true;
    StErrorContextInstaller errors(false);
    for (Source& source : fSources) {
        source.fSnapshot.clear();
        if (source.fIsFolder) {
            for (const fs::path& path : LocalizationListFolder(source.fPath, source.fFlag)) {
                LocalizationFileStamp stamp;
                if (LocalizationStampOf(path, stamp))
                    source.fSnapshot[path.string()] = stamp;
            }
            std::error_code ec;
            if (fs::is_directory(source.fPath, ec) && _ScanFolderLocked(VString(source.fPath), source.fFlag) != VE_OK)
                ok = false;
        } else {
            LocalizationFileStamp stamp;
            if (!LocalizationStampOf(source.fPath, stamp))
                continue;   // a loaded file that went away takes its strings with it
            source.fSnapshot[source.fPath] = stamp;
            if (_LoadFileLocked(VString(source.fPath), source.fFlag) != VE_OK)
                ok = false;
        }
    }
    return ok;
}

bool VLocalizationManager::UpdateIfNeeded()
{
    try {
        std::lock_guard<std::recursive_mutex> lock(fMutex);
        if (!_HasChangedLocked())
            return true;
        return _ReloadAllLocked();
    } catch (...) {
        return false;
    }
}

bool VLocalizationManager::LoadDefaultLocalizationFolders(const VFolder* inResourcesFolder)
{
    std::vector<VRefPtr<VFolder>> folders;
    if (!GetLocalizationFoldersWithDialect(fDialect, inResourcesFolder, folders))
        return false;
    bool ok = true;
    for (const VRefPtr<VFolder>& folder : folders) {
        if (ScanAndLoadFolder(folder.Get(), false) != VE_OK)
            ok = false;
    }
    return ok;
}

bool VLocalizationManager::LoadDefaultLocalizationFoldersForComponentOrPlugin(const VFolder* inBundleFolder)
{
    if (inBundleFolder == nullptr)
        return false;
    fs::path bundle = LocalizationPosixPath(*inBundleFolder);
    std::error_code ec;
    fs::path resources = bundle;
    if (fs::is_directory(bundle / "Contents" / "Resources", ec))
        resources = bundle / "Contents" / "Resources";
    else if (fs::is_directory(bundle / "Resources", ec))
        resources = bundle / "Resources";
    VRefPtr<VFolder> folder(new VFolder(VString(resources.string() + "/"), FPS_POSIX), VRefPtr<VFolder>::AdoptTag{});
    return LoadDefaultLocalizationFolders(folder.Get());
}

// ---------------------------------------------------------------------------------------------
// Lookups

bool VLocalizationManager::LocalizeStringWithKey(const VString& inKey, VString& outString)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    auto it = fStore->fKeys.find(LocalizationKeyOf(inKey));
    if (it == fStore->fKeys.end())
        return false;
    outString = it->second;
    return true;
}

bool VLocalizationManager::LocalizeStringWithSTRSharpCodes(const STRSharpCodes& inCodes, VString& outString)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (inCodes.fIndex < 1)
        return false;
    auto it = fStore->fLists.find(std::make_pair(inCodes.fID, inCodes.fIndex));
    if (it == fStore->fLists.end())
        return false;
    outString = it->second;
    return true;
}

bool VLocalizationManager::LocalizeGroupOfStringsWithAStrSharpID(sLONG inListID, std::vector<VString>& outStrings)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    outStrings.clear();
    for (auto it = fStore->fLists.lower_bound(std::make_pair(inListID, sLONG(1)));
         it != fStore->fLists.end() && it->first.first == inListID; ++it)
        outStrings.push_back(it->second);
    return !outStrings.empty();
}

bool VLocalizationManager::GetOrderedStringsOfGroup(const VString& inGroupName, std::vector<VString>& outStrings)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    outStrings.clear();
    auto it = fStore->fGroups.find(LocalizationKeyOf(inGroupName));
    if (it == fStore->fGroups.end())
        return false;
    std::vector<Store::GroupEntry> entries = it->second;
    std::stable_sort(entries.begin(), entries.end(), [](const Store::GroupEntry& a, const Store::GroupEntry& b) {
        if (a.fNumeric != b.fNumeric)
            return a.fNumeric;   // numbers first
        return a.fOrder < b.fOrder;
    });
    for (const Store::GroupEntry& entry : entries)
        outStrings.push_back(entry.fText);
    return true;
}

bool VLocalizationManager::RetainGroupBagsByRestype(const VString& inRestype, std::vector<VRefPtr<VValueBag>>& outBags)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    outBags.clear();
    std::u16string restype = LocalizationKeyOf(inRestype);
    for (const auto& [type, group] : fStore->fGroupBagsByRestype) {
        if (type == restype)
            outBags.emplace_back(group.GetBag());
    }
    return !outBags.empty();
}

VValueBag* VLocalizationManager::RetainGroupBag(const VString& inGroupID)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    auto it = fStore->fGroupBagsByName.find(LocalizationKeyOf(inGroupID));
    return it == fStore->fGroupBagsByName.end() ? nullptr : RetainRefCountable(it->second.GetBag());
}

bool VLocalizationManager::LocalizeErrorMessage(VError inError, VString& outMessage)
{
    OsType component = COMPONENT_FROM_VERROR(inError);
    std::string key = "ERR_";
    for (int shift = 24; shift >= 0; shift -= 8)
        key.push_back(char((component >> shift) & 0xFF));
    while (!key.empty() && key.back() == ' ')
        key.pop_back();
    key.push_back('_');
    key += std::to_string(ERRCODE_FROM_VERROR(inError));
    return LocalizeStringWithKey(VString(key), outMessage);
}

bool VLocalizationManager::LocalizeStringWithDotStringsKey(const VString&, VString&)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Localization folders

bool VLocalizationManager::GetDialectOfLocalizationName(const VString& inName, DialectCode& outDialect)
{
    if (inName.IsEmpty())
        return false;
    if (VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(inName, outDialect, true, true))
        return true;
    // English language names, as older bundles name their folders ("French.lproj").
    std::vector<DialectCode> codes;
    std::vector<VString> names;
    VIntlMgr::GetDialects(&codes, &names);
    for (size_t i = 0; i < codes.size() && i < names.size(); ++i) {
        VString language = names[i];
        VIndex paren = language.FindUniChar(UniChar('('));
        if (paren > 0)
            language.Truncate(paren - 1);
        language.RemoveWhiteSpaces();
        if (language.EqualToString(inName, false)) {
            outDialect = VIntlMgr::GetDefaultDialectOfLanguage(VIntlMgr::GetPrimaryLanguage(codes[i]));
            return true;
        }
    }
    return false;
}

bool VLocalizationManager::GetLocalizationFoldersWithDialect(DialectCode inDialect, const VFolder* inResourcesFolder,
                                                             std::vector<VRefPtr<VFolder>>& outFolders)
{
    outFolders.clear();
    if (inResourcesFolder == nullptr)
        return false;
    fs::path resources = LocalizationPosixPath(*inResourcesFolder);
    std::vector<fs::path> exact, language;
    std::error_code ec;
    for (fs::directory_iterator it(resources, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_directory(ec) || it->path().extension() != ".lproj")
            continue;
        DialectCode dialect = 0;
        std::string stem = it->path().stem().string();
        if (!GetDialectOfLocalizationName(VString(stem), dialect))
            continue;
        if (dialect == inDialect && stem.find_first_of("-_") != std::string::npos)
            exact.push_back(it->path());
        else if (VIntlMgr::GetPrimaryLanguage(dialect) == VIntlMgr::GetPrimaryLanguage(inDialect) &&
                 stem.find_first_of("-_") == std::string::npos)
            language.push_back(it->path());
    }
    std::sort(exact.begin(), exact.end());
    std::sort(language.begin(), language.end());
    for (const auto* list : {&exact, &language}) {
        for (const fs::path& path : *list)
            outFolders.emplace_back(new VFolder(VString(path.string() + "/"), FPS_POSIX), VRefPtr<VFolder>::AdoptTag{});
    }
    return !outFolders.empty();
}

VFile* VLocalizationManager::RetainLocalizationFile(const VFolder* inResourcesFolder, const VString& inRelativePath,
                                                    DialectCode inDialect, bool* outFoundFolder)
{
    std::vector<VRefPtr<VFolder>> folders;
    bool found = GetLocalizationFoldersWithDialect(inDialect, inResourcesFolder, folders);
    if (outFoundFolder)
        *outFoundFolder = found;
    std::string relative = inRelativePath.ToUTF8();
    // The relative path stays inside the localization folder.
    for (const fs::path& part : fs::path(relative)) {
        if (part == ".." || part.is_absolute())
            return nullptr;
    }
    if (relative.empty() || relative.front() == '/')
        return nullptr;
    for (const VRefPtr<VFolder>& folder : folders) {
        fs::path candidate = fs::path(LocalizationPosixPath(*folder)) / relative;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return new VFile(VString(candidate.string()), FPS_POSIX);
    }
    return nullptr;
}

}  // namespace qov
