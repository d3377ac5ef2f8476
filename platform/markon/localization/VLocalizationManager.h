// XLIFF localization: the strings of one dialect loaded from XLIFF files, looked up by key, string-list code or group.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/errors/ILocalizer.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/strings/VStringTypes.h"

namespace qov {

class VFile;
class VFolder;
class VValueBag;

// A string-list reference: the list id, then the 1-based index in the list.
struct STRSharpCodes {
    sLONG fID = 0;
    sLONG fIndex = 0;
    STRSharpCodes() = default;
    STRSharpCodes(sLONG inID, sLONG inIndex) : fID(inID), fIndex(inIndex) {}
};

// What the manager reads from an XLIFF 1.2 file:
//   <file target-language="fr-CA"> (else source-language): the file's language. A <file> whose
//       language is not the manager's (same primary language: fr-CA counts for a French manager)
//       is read and ignored; a <file> that states no language is taken.
//   <trans-unit resname="K">: the key K (compared with case and accents significant). Its text is
//       the <target>, or the <source> when there is no target.
//   <group restype="x-STR#" resname="N">: string list N; the index of each of its units is the
//       unit's id (a decimal number).
//   <group resname="G">: group G; GetOrderedStringsOfGroup gives its units' texts ordered by their
//       numeric ids (units whose id is not a number follow in file order).
//   Every <group> is also kept whole as a bag (attributes, "trans-unit" elements with "source"
//   and "target" elements), found by its restype or its resname.
// Priority: the first file loaded keeps a key, unless a later file is loaded with inReplaceExisting.
// Error texts come from the keys "ERR_" + component (trailing blanks dropped) + "_" + number
// ("ERR_xmlc_3").
class VLocalizationManager : public VObject, public IRefCountable, public ILocalizer {
public:
    explicit VLocalizationManager(DialectCode inDialect);

    DialectCode GetDialectCode() const { return fDialect; }

    // Loads one XLIFF file. Never throws; answers VE_OK when the file was read, including a file in
    // another language, which adds nothing. A file whose name is loaded again replaces nothing by
    // itself: reloads go through UpdateIfNeeded.
    VError LoadFile(const VFile* inFile, bool inReplaceExisting = false);
    // Loads every XLIFF file (".xlf", ".xliff") of a folder, in name order, and keeps watching it:
    // UpdateIfNeeded follows files added, changed and removed. inRecursive also scans sub-folders.
    // VE_OK for an existing folder, even empty.
    VError ScanAndLoadFolder(const VFolder* inFolder, bool inRecursive = false);
    // Loads the ".lproj" folders of the manager's dialect found directly in a resources folder:
    // the folder of the exact dialect first ("fr-CA.lproj", "fr_CA.lproj"), then that of its
    // language ("fr.lproj", "French.lproj"). True when at least one was found and loaded.
    bool LoadDefaultLocalizationFolders(const VFolder* inResourcesFolder);
    // The same for a component or plug-in bundle: its "Contents/Resources" folder, else its
    // "Resources" folder, else the bundle folder itself.
    bool LoadDefaultLocalizationFoldersForComponentOrPlugin(const VFolder* inBundleFolder);
    // Reloads when a loaded file or a watched folder changed on disk (files added, removed,
    // rewritten): everything is read again in the original order. True when all went well.
    bool UpdateIfNeeded();

    bool LocalizeStringWithKey(const VString& inKey, VString& outString) override;
    bool LocalizeStringWithSTRSharpCodes(const STRSharpCodes& inCodes, VString& outString);
    // Every entry of a string list, ordered by index; false when the list has none.
    bool LocalizeGroupOfStringsWithAStrSharpID(sLONG inListID, std::vector<VString>& outStrings);
    // The texts of a named group, ordered (see the class comment); false when there is no such group.
    bool GetOrderedStringsOfGroup(const VString& inGroupName, std::vector<VString>& outStrings);
    // The group bags of a restype, in load order (new references in the vector).
    bool RetainGroupBagsByRestype(const VString& inRestype, std::vector<VRefPtr<VValueBag>>& outBags);

    // ILocalizer
    sLONG GetLocalizationLanguage() override { return sLONG(fDialect); }
    bool LocalizeErrorMessage(VError inError, VString& outMessage) override;
    // No ".strings" files exist in this build: every text is in XLIFF, so this answers false.
    bool LocalizeStringWithDotStringsKey(const VString& inKey, VString& outString) override;
    // The bag of the group whose resname is inGroupID, retained; null when there is none.
    VValueBag* RetainGroupBag(const VString& inGroupID) override;

    // The ".lproj" folders of a dialect directly inside a resources folder, best first (see
    // LoadDefaultLocalizationFolders). False when there is none.
    static bool GetLocalizationFoldersWithDialect(DialectCode inDialect, const VFolder* inResourcesFolder,
                                                  std::vector<VRefPtr<VFolder>>& outFolders);
    // A file named by a relative path ("a/b.xml") inside the first localization folder of the
    // dialect that has it; outFoundFolder tells whether any localization folder of the dialect
    // exists. Null when not found.
    static VFile* RetainLocalizationFile(const VFolder* inResourcesFolder, const VString& inRelativePath,
                                         DialectCode inDialect, bool* outFoundFolder = nullptr);
    // The dialect a ".lproj" folder name (without the extension) stands for: an RFC 3066bis code
    // ("fr", "fr-CA", "fr_CA") or an English language name ("French"). False when unknown.
    static bool GetDialectOfLocalizationName(const VString& inName, DialectCode& outDialect);

protected:
    ~VLocalizationManager() override;

private:
    struct Store;
    struct Source;

    VError _LoadFileLocked(const VString& inPosixPath, bool inReplaceExisting);
    VError _ScanFolderLocked(const VString& inPosixPath, bool inRecursive);
    bool _ReloadAllLocked();
    bool _HasChangedLocked() const;

    DialectCode fDialect;
    std::unique_ptr<Store> fStore;
    std::vector<Source> fSources;
    mutable std::recursive_mutex fMutex;
    bool fXMLStarted;
};

}  // namespace qov
