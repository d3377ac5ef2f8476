// Build settings from Info.plist, and the database outside the package.
#include "app/core/ZqBuildKeys.h"

#include <algorithm>
#include <filesystem>

#include <xercesc/dom/DOM.hpp>

#include "app/files/ZqFileKinds.h"
#include "app/prefs/VXmlPrefs.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/files/VURL.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/markon/xml/VValueBagXML.h"

using namespace qov;
using xercesc::DOMElement;
using xercesc::DOMNode;

const char* const kZqInvalidDataLookupModeText = "Invalid datafile path storage/lookup mode";

namespace {

VString ElementName(const DOMNode* inNode)
{
    const XMLCh* name = inNode->getNodeName();
    return VString(reinterpret_cast<const UniChar*>(name), VIndex(xercesc::XMLString::stringLen(name)));
}

VString ElementText(const DOMNode* inNode)
{
    const DOMNode* child = inNode->getFirstChild();
    if (child == nullptr || child->getNodeType() != DOMNode::TEXT_NODE)
        return VString();
    const XMLCh* text = child->getNodeValue();
    VString value(reinterpret_cast<const UniChar*>(text), VIndex(xercesc::XMLString::stringLen(text)));
    value.RemoveWhiteSpaces();
    return value;
}

const DOMElement* NextElement(const DOMNode* inNode)
{
    for (const DOMNode* node = inNode->getNextSibling(); node != nullptr; node = node->getNextSibling())
        if (node->getNodeType() == DOMNode::ELEMENT_NODE)
            return static_cast<const DOMElement*>(node);
    return nullptr;
}

}  // namespace

struct VZqInfoPlist::Impl {
    std::unique_ptr<VXmlPrefs> fPrefs;

    // The value element of a key, or null.
    const DOMElement* Find(const char* inKey) const
    {
        if (!fPrefs)
            return nullptr;
        std::vector<DOMElement*> keys;
        fPrefs->FindNodes(nullptr, VString("plist/dict/key"), keys);
        VString wanted(inKey);
        for (DOMElement* key : keys)
            if (ElementText(key).EqualToStringRaw(wanted))
                return NextElement(key);
        return nullptr;
    }
};

VZqInfoPlist::VZqInfoPlist() : fImpl(new Impl) {}

VZqInfoPlist::~VZqInfoPlist()
{
    delete fImpl;
}

bool VZqInfoPlist::Load(const VFile& inFile)
{
    auto prefs = std::make_unique<VXmlPrefsFile>(const_cast<VFile*>(&inFile));
    if (!inFile.Exists() || !prefs->InitFromXmlFile(0) || prefs->IsEmpty())
        return false;
    std::vector<DOMElement*> root;
    if (prefs->FindNodes(nullptr, VString("plist"), root) == nullptr)
        return false;
    fImpl->fPrefs = std::move(prefs);
    return true;
}

bool VZqInfoPlist::GetText(const char* inKey, VString& outText) const
{
    const DOMElement* value = fImpl->Find(inKey);
    if (value == nullptr)
        return false;
    outText = ElementText(value);
    return true;
}

bool VZqInfoPlist::GetLong(const char* inKey, sLONG& outValue) const
{
    VString text;
    if (!GetText(inKey, text))
        return false;
    outValue = text.GetLong();
    return true;
}

bool VZqInfoPlist::GetBool(const char* inKey, bool& outValue) const
{
    const DOMElement* value = fImpl->Find(inKey);
    if (value == nullptr)
        return false;
    VString name = ElementName(value);
    if (name.EqualToStringRaw(VString("true")) || name.EqualToStringRaw(VString("false")))
        outValue = name.EqualToStringRaw(VString("true"));
    else
        outValue = ElementText(value).GetBoolean();
    return true;
}

VFile* RetainZqInfoPlistFile()
{
    VRefPtr<VFolder> resources(VProcess::Get()->RetainFolder('RSRC'), VRefPtr<VFolder>::AdoptTag{});
    if (!resources)
        return nullptr;
    VRefPtr<VFolder> contents(resources->RetainParentFolder(), VRefPtr<VFolder>::AdoptTag{});
    if (!contents)
        return nullptr;
    VRefPtr<VFile> plist(new VFile(*contents, VString("Info.plist")), VRefPtr<VFile>::AdoptTag{});
    return plist->Exists() ? plist.Forget() : nullptr;
}

VError ReadZqBuildKeys(const VFile* inInfoPlist, VZqBuildSettings& ioSettings)
{
    VZqInfoPlist plist;
    if (inInfoPlist == nullptr || !plist.Load(*inInfoPlist))
        return VE_OK;
    VError result = VE_OK;
    if (plist.GetText("BuildHardLink", ioSettings.fHardLink))
        ioSettings.fHardLinkedClient = true;
    ioSettings.fReadOnly = false;
    plist.GetBool("com.Zq.BuildApp.ReadOnlyApp", ioSettings.fReadOnly);

    VString mode;
    bool given = plist.GetText("com.Zq.BuildApp.LastDataPathLookup", mode);
    if (ioSettings.fHardLinkedClient) {
        ioSettings.fDataFileLookupMode = kZqDataLookup_InDbStruct;
    } else if (!given) {
        ioSettings.fDataFileLookupMode = ioSettings.fReadOnly ? kZqDataLookup_ByAppName : kZqDataLookup_InDbStruct;
    } else if (mode.EqualToStringRaw(VString("ByAppName"))) {
        ioSettings.fDataFileLookupMode = kZqDataLookup_ByAppName;
    } else if (mode.EqualToStringRaw(VString("ByAppPath"))) {
        ioSettings.fDataFileLookupMode = kZqDataLookup_ByAppPath;
    } else if (!ioSettings.fReadOnly && mode.EqualToStringRaw(VString("InDbStruct"))) {
        ioSettings.fDataFileLookupMode = kZqDataLookup_InDbStruct;
    } else {
        result = vThrowError(VE_ZQ_INVALID_DATA_LOOKUP_MODE, VString(kZqInvalidDataLookupModeText));
    }

    ioSettings.fServerSelectionAllowed = false;
    plist.GetBool("com.Zq.BuildApp.ServerSelectionAllowed", ioSettings.fServerSelectionAllowed);
    plist.GetText("BuildName", ioSettings.fBuildName);
    plist.GetText("PublishName", ioSettings.fPublishName);
    plist.GetLong("BuildRangeVersMin", ioSettings.fRangeVersMin);
    plist.GetLong("BuildRangeVersMax", ioSettings.fRangeVersMax);
    plist.GetLong("BuildCurrentVers", ioSettings.fCurrentVers);
    ioSettings.fNoQueryForUpgrade = false;
    plist.GetBool("NoQueryForUpgrade", ioSettings.fNoQueryForUpgrade);
    sLONG conversion = 0;
    ioSettings.fDataFileConversionMode = plist.GetLong("DataFileConversionMode", conversion) &&
                                                 (conversion == 1 || conversion == 2)
                                             ? conversion
                                             : 0;
    return result;
}

void GetEnginedClientInfo(const VZqBuildSettings& inSettings, EnginedServerSignature& outSignature)
{
    outSignature.fCurrentVersion = inSettings.fCurrentVers;
    outSignature.fLowestVersion = inSettings.fRangeVersMin;
    outSignature.fHighestVersion = inSettings.fRangeVersMax;
    outSignature.fHardLink = inSettings.fHardLink;
    outSignature.fBuildName = inSettings.fBuildName;
    outSignature.fPublishName = inSettings.fPublishName;
    outSignature.fNoQueryForUpgrade = inSettings.fNoQueryForUpgrade;
}

void ReadZqWebAreaTracking(const VFile* inInfoPlist, VZqBuildSettings& ioSettings)
{
    VZqInfoPlist plist;
    VString mode;
    if (inInfoPlist == nullptr || !plist.Load(*inInfoPlist) || !plist.GetText("WebAreaTracking", mode))
        return;
    if (mode.EqualToString(VString("inProcess0"), false))
        ioSettings.fWebAreaInProcessTracking = true;
    else if (mode.EqualToString(VString("NotInProcess0"), false))
        ioSettings.fWebAreaInProcessTracking = false;
}

void ReadZqOutsidePackageKeys(const VFile* inInfoPlist, VZqBuildSettings& ioSettings)
{
    VZqInfoPlist plist;
    if (inInfoPlist == nullptr || !plist.Load(*inInfoPlist))
        return;
    plist.GetBool("DatabaseOutsidePackage", ioSettings.fDatabaseOutsidePackage);
    if (ioSettings.fDatabaseOutsidePackage)
        plist.GetText("CFBundleShortVersionString", ioSettings.fBundleShortVersion);
}

// --- The database outside the package

namespace {

const VString kShortcutRoot("database_shortcut");

VRefPtr<VFolder> SubFolder(const VFolder& inParent, const VString& inName)
{
    return VRefPtr<VFolder>(new VFolder(inParent, inName), VRefPtr<VFolder>::AdoptTag{});
}

std::string Posix(const VFolder& inFolder)
{
    VString path;
    inFolder.GetPath(path, FPS_POSIX);
    return path.ToUTF8();
}

bool CopyFolder(const VFolder& inFrom, const VFolder& inTo)
{
    std::error_code error;
    std::filesystem::create_directories(Posix(inTo), error);
    if (error)
        return false;
    std::filesystem::copy(Posix(inFrom), Posix(inTo),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, error);
    return !error;
}

// The first file of the folder with one of the extensions.
VFilePath FirstFileWithExtension(const VFolder& inFolder, std::initializer_list<const VString*> inExtensions)
{
    std::vector<VRefPtr<VFile>> files;
    if (!inFolder.Exists() || inFolder.RetainContents(&files, nullptr) != VE_OK)
        return VFilePath();
    std::sort(files.begin(), files.end(), [](const VRefPtr<VFile>& a, const VRefPtr<VFile>& b) {
        return a->GetPath() < b->GetPath();
    });
    for (const auto& file : files)
        for (const VString* extension : inExtensions)
            if (file->MatchExtension(*extension))
                return file->GetPath();
    return VFilePath();
}

VString FileURL(const VFilePath& inPath)
{
    VString url;
    VURL(inPath).GetAbsoluteURL(url, true);
    return url;
}

VFilePath PathFromURL(const VString& inURL)
{
    VFilePath path;
    VURL url(inURL, true);
    if (!url.IsFileURL() || !url.GetFilePath(path))
        return VFilePath();
    return path;
}

void ReadShortcut(VZqOutsidePackage& ioPackage)
{
    VRefPtr<VFile> shortcut(new VFile(ioPackage.fShortcut), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    if (!shortcut->Exists() || LoadBagFromXMLFile(*shortcut, kShortcutRoot, *bag) != VE_OK)
        return;
    VString url;
    if (bag->GetString("structure_file", url))
        ioPackage.fStructure = PathFromURL(url);
    if (bag->GetString("data_file", url))
        ioPackage.fData = PathFromURL(url);
}

}  // namespace

bool PrepareDatabaseOutsidePackage(const VFile& inInfoPlist, const VZqBuildSettings& inSettings,
                                   const VFolder& inSupportFolder, const VFolder& inPackageContents,
                                   VZqOutsidePackage& outPackage)
{
    if (!inSettings.fDatabaseOutsidePackage)
        return false;
    VZqInfoPlist plist;
    VString bundleName;
    if (!plist.Load(inInfoPlist) || !plist.GetText("CFBundleName", bundleName) || bundleName.IsEmpty())
        return false;
    StErrorContextInstaller quiet(false, true);
    VRefPtr<VFolder> application = SubFolder(inSupportFolder, bundleName);
    VRefPtr<VFolder> version = SubFolder(*application, inSettings.fBundleShortVersion);
    if (!application->IsValid() || !version->IsValid())
        return false;
    VRefPtr<VFile> shortcut(new VFile(*application, VString("startup.zqlink")), VRefPtr<VFile>::AdoptTag{});
    outPackage.fShortcut = shortcut->GetPath();
    if (version->Exists()) {
        ReadShortcut(outPackage);
        return true;
    }
    // First run of this version.
    VRefPtr<VFolder> database = SubFolder(inPackageContents, VString("Database"));
    if (database->Exists())
        CopyFolder(*database, *SubFolder(*version, VString("Database")));
    else
        version->CreateRecursive();
    VRefPtr<VFolder> packageUserData = SubFolder(inPackageContents, VString("UserData"));
    VRefPtr<VFolder> userData = SubFolder(*application, VString("UserData"));
    bool lookForData = false;
    if (!shortcut->Exists()) {
        if (packageUserData->Exists())
            CopyFolder(*packageUserData, *userData);
        lookForData = true;
    } else if (packageUserData->Exists() && !userData->Exists()) {
        CopyFolder(*packageUserData, *userData);
        lookForData = true;
    }
    ReadShortcut(outPackage);
    VFilePath structure = FirstFileWithExtension(*SubFolder(*version, VString("Database")),
                                                 {&kZqStructureFileExtension, &kZqCompiledStructureFileExtension});
    if (!structure.IsEmpty())
        UpdateDatabaseOutsidePackagezqLink(outPackage, structure, true);
    if (lookForData) {
        VFilePath data = FirstFileWithExtension(*userData, {&kZqDataFileExtension});
        if (!data.IsEmpty())
            UpdateDatabaseOutsidePackagezqLink(outPackage, data, false);
    }
    if (!shortcut->Exists())
        UpdateDatabaseOutsidePackagezqLink(outPackage, VFilePath(), true);
    return true;
}

VError UpdateDatabaseOutsidePackagezqLink(VZqOutsidePackage& ioPackage, const VFilePath& inPath, bool inStructure)
{
    if (ioPackage.fShortcut.IsEmpty())
        return VE_OK;
    VRefPtr<VFile> shortcut(new VFile(ioPackage.fShortcut), VRefPtr<VFile>::AdoptTag{});
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    if (shortcut->Exists())
        LoadBagFromXMLFile(*shortcut, kShortcutRoot, *bag);
    if (inStructure)
        ioPackage.fStructure = inPath;
    else
        ioPackage.fData = inPath;
    bag->SetBool("is_remote", false);
    if (!ioPackage.fStructure.IsEmpty()) {
        bag->SetString("structure_file", FileURL(ioPackage.fStructure));
        bag->SetLong("structure_opening_mode", 0);
    }
    if (!ioPackage.fData.IsEmpty()) {
        bag->SetString("data_file", FileURL(ioPackage.fData));
        bag->SetLong("data_opening_mode", 0);
    }
    return SaveBagToXMLFile(*bag, kShortcutRoot, *shortcut);
}
