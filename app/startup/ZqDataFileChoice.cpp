// The data path mapping file and the new data file's name. Paths are kept in the POSIX form.
#include "app/startup/ZqDataFileChoice.h"

#include <mutex>

#include <cstring>
#include <filesystem>

#include "app/database/VDatabaseStartupParameters.h"
#include "app/database/VZqDataFileHost.h"
#include "app/dialogs/ZqInternalDialogs.h"
#include "app/dialogs/ZqStandardDialogs.h"
#include "app/files/ZqFileKinds.h"
#include "app/startup/ZqStartupSearch.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VWindowMgr.h"
#include "platform/fundo/values/VUUID.h"
#include "resources/localization/VZqLocalizationManager.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/xml/VValueBagXML.h"

using namespace qov;

namespace {

const VString kMappingRoot("DataPathMapping");
constexpr const char* kEntry = "DataPathEntry";
constexpr const char* kExecutablePath = "executablePath";
constexpr const char* kDataFilePath = "dataFilePath";
constexpr const char* kLastOpened = "lastOpened";
constexpr sLONG kLookupByAppName = 1;
constexpr sLONG kLookupByAppPath = 2;
constexpr int kMaxNumberedNames = 99;
constexpr uLONG kDataFileDialogOptions = 0x410000;
constexpr uLONG kStructureFileDialogOptions = 0x410002;
constexpr sLONG kWrongStructureList = 169;

std::mutex sLock;
VRefPtr<VFile> sMappingFile;
sLONG sLookupMode = 0;

VString Attribute(const VValueBag& inEntry, const char* inKey)
{
    VString value;
    inEntry.GetString(inKey, value);
    return value;
}

bool SamePath(const VString& inPath, const VFilePath& inOther)
{
    return !inPath.IsEmpty() && VFilePath(inPath, FPS_POSIX) == inOther;
}

VRefPtr<VFile> FileIn(const VFilePath& inFolder, const VString& inName)
{
    return VRefPtr<VFile>(new VFile(VFilePath(inFolder, inName, FPS_POSIX)), VRefPtr<VFile>::AdoptTag{});
}

// Renames an unreadable mapping file out of the way: "<name> (unreadable).xml", numbered when taken.
bool SetAside(const VFile& inFile)
{
    VString name;
    inFile.GetNameWithoutExtension(name);
    VFilePath folder = inFile.GetPath();
    folder.ToFolder();
    for (int n = 1; n < 1000; ++n) {
        VString candidate = name + VString(" (unreadable");
        if (n > 1)
            candidate += VString(" ") + VString(std::to_string(n));
        candidate += VString(").xml");
        if (!FileIn(folder, candidate)->Exists())
            return inFile.Rename(candidate) == VE_OK;
    }
    return false;
}

}  // namespace

void SetDataPathMappingUse(VFile* inMappingFile, sLONG inLookupMode)
{
    std::lock_guard<std::mutex> lock(sLock);
    sMappingFile = VRefPtr<VFile>(inMappingFile);
    sLookupMode = inLookupMode;
}

VFile* RetainDataPathMappingFile()
{
    std::lock_guard<std::mutex> lock(sLock);
    if (!sMappingFile || (sLookupMode != kLookupByAppName && sLookupMode != kLookupByAppPath))
        return nullptr;
    sMappingFile->Retain();
    return sMappingFile.Get();
}

VValueBag* LoadDataPathMapping()
{
    VRefPtr<VFile> file(RetainDataPathMappingFile(), VRefPtr<VFile>::AdoptTag{});
    if (!file || !file->Exists())
        return nullptr;
    auto* bag = new VValueBag;
    StErrorContextInstaller errors(false);
    if (LoadBagFromXMLFile(*file, kMappingRoot, *bag) != VE_OK) {
        bag->Release();
        return nullptr;
    }
    return bag;
}

bool SaveDataFilePathMapping(const VFilePath& inExecutablePath, const VFilePath& inDataFilePath)
{
    VRefPtr<VFile> file(RetainDataPathMappingFile(), VRefPtr<VFile>::AdoptTag{});
    if (!file)
        return false;
    VString executable, data, now;
    inExecutablePath.GetPath(executable, FPS_POSIX);
    inDataFilePath.GetPath(data, FPS_POSIX);
    VTime::Now().GetXMLString(now);
    VRefPtr<VValueBag> mapping(LoadDataPathMapping(), VRefPtr<VValueBag>::AdoptTag{});
    if (!mapping) {
        // A file that cannot be read keeps what it holds under another name.
        if (file->Exists() && !SetAside(*file))
            return false;
        mapping = VRefPtr<VValueBag>(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    }
    VValueBag* entry = nullptr;
    for (VIndex i = mapping->GetElementsCount(kEntry); i >= 1 && entry == nullptr; --i) {
        VValueBag* candidate = mapping->GetNthElement(kEntry, i);
        if (candidate != nullptr && SamePath(Attribute(*candidate, kExecutablePath), inExecutablePath))
            entry = candidate;
    }
    VRefPtr<VValueBag> added;
    if (entry == nullptr) {
        added = VRefPtr<VValueBag>(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        entry = added.Get();
    }
    entry->SetString(kExecutablePath, executable);
    entry->SetString(kDataFilePath, data);
    entry->SetString(kLastOpened, now);
    if (added)
        mapping->AddElement(kEntry, added.Get());
    StErrorContextInstaller errors(false);
    return SaveBagToXMLFile(*mapping, kMappingRoot, *file) == VE_OK;
}

VString FindMappedDataFilePath(const VValueBag& inMapping, sLONG inLookupMode, const VFilePath& inExecutablePath)
{
    VString found;
    VTime latest;
    bool haveLatest = false;
    for (VIndex i = inMapping.GetElementsCount(kEntry); i >= 1; --i) {
        const VValueBag* entry = inMapping.GetNthElement(kEntry, i);
        if (entry == nullptr)
            continue;
        if (inLookupMode == kLookupByAppPath) {
            if (SamePath(Attribute(*entry, kExecutablePath), inExecutablePath)) {
                found = Attribute(*entry, kDataFilePath);
                break;
            }
        } else if (inLookupMode == kLookupByAppName) {
            VTime opened;
            const VString text = Attribute(*entry, kLastOpened);
            if (text.IsEmpty() || !opened.FromXMLString(text))
                continue;
            // Scanning from the end, only a strictly later time replaces the choice.
            if (!haveLatest || opened.GetMilliseconds() > latest.GetMilliseconds()) {
                latest = opened;
                haveLatest = true;
                found = Attribute(*entry, kDataFilePath);
            }
        }
    }
    if (found.IsEmpty() || !VRefPtr<VFile>(new VFile(VFilePath(found, FPS_POSIX)), VRefPtr<VFile>::AdoptTag{})->Exists())
        return VString();
    return found;
}

VString ProposeNewDataFileName(const VFile& inStructure)
{
    VString base;
    inStructure.GetNameWithoutExtension(base);
    VFilePath folder = inStructure.GetPath();
    folder.ToFolder();
    const VString dotExtension = VString(".") + kZqDataFileExtension;
    for (int n = 0; n <= kMaxNumberedNames; ++n) {
        VString name = base;
        if (n > 0)
            name += VString(std::to_string(n));
        name += dotExtension;
        if (!FileIn(folder, name)->Exists())
            return name;
    }
    return base + dotExtension;
}

namespace {

VString FolderOf(const VFile* inFile)
{
    if (inFile == nullptr)
        return VString();
    VFilePath folder = inFile->GetPath();
    folder.ToFolder();
    return folder.GetPath(FPS_POSIX);
}

VString Localized(const char* inKey)
{
    VString text;
    LocalizeZqString(inKey, text);
    return text;
}

// What the engine tells of a structure file: its properties and UUID (null UUID when unknown).
VRefPtr<VValueBag> StructureProperties(const VFile& inStructure, VUUID& outID)
{
    outID = VUUID();
    VRefPtr<VValueBag> properties;
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    if (manager == nullptr)
        return properties;
    StErrorContextInstaller quiet(false, true);
    VError err = VE_OK;
    if (CDBZqBase* base = manager->OpenBase(inStructure, 0, false, &err)) {
        properties.Adopt(base->RetainExtraProperties());
        base->GetUUID(outID);
        base->Close();
        base->Release();
    }
    manager->Release();
    return properties;
}

// The UUID of the structure a data file was made for; null when it cannot be read.
VUUID DataFileStructureID(const VFile& inData)
{
    VUUID id;
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    if (manager == nullptr)
        return id;
    StErrorContextInstaller quiet(false, true);
    VError err = VE_OK;
    VRefPtr<VValueBag> properties(manager->RetainDataFileExtraProperties(inData, &id, &err), VRefPtr<VValueBag>::AdoptTag{});
    manager->Release();
    if (err != VE_OK)
        id = VUUID();
    return id;
}

VFile* Chosen(VRefPtr<VFile>& inFile)
{
    VFile* file = inFile.Get();
    if (file != nullptr)
        file->Retain();
    return file;
}

}  // namespace

VFile* SelectStructureFile()
{
    VRefPtr<VFile> chosen(VFileDialog::GetFile({kZqStructureFileKind, kZqInterpretedStructureFileKind, kZqCompiledStructureFileKind},
                                               VString("Select a Zq Structure File"), VString(), kStructureFileDialogOptions),
                          VRefPtr<VFile>::AdoptTag{});
    return Chosen(chosen);
}

VFile* SelectDataFile()
{
    VRefPtr<VFile> chosen(VFileDialog::GetFile({kZqDataFileKind}, Localized("Select a Zq Data File"), VString(),
                                               kDataFileDialogOptions),
                          VRefPtr<VFile>::AdoptTag{});
    return Chosen(chosen);
}

sLONG SelectDataFile(VFile* inStructure, VFile** outChosen, bool inCheckStructure)
{
    *outChosen = nullptr;
    VUUID structureID;
    VRefPtr<VValueBag> properties;
    if (inStructure != nullptr)
        properties = StructureProperties(*inStructure, structureID);
    bool opener = false;
    if (properties && properties->GetBool("structure_opener", opener) && opener) {
        *outChosen = SelectStructureFile();
        return *outChosen != nullptr ? 2 : 1;
    }
    for (;;) {
        VRefPtr<VFile> chosen(VFileDialog::GetFile({kZqDataFileKind}, Localized("Select a Zq Data File"),
                                                   FolderOf(inStructure), kDataFileDialogOptions),
                              VRefPtr<VFile>::AdoptTag{});
        if (!chosen || !chosen->GetPath().IsFile() || !chosen->Exists())
            return 1;
        const VUUID dataID = DataFileStructureID(*chosen);
        if (inCheckStructure && !structureID.IsNullUUID() && !dataID.IsNullUUID() && std::memcmp(structureID.GetBytes(), dataID.GetBytes(), VUUID::kSize) != 0) {
            VString message;
            if (VZqLocalizationManager* localizer = VZqLocalizationManager::GetApplicationManager())
                localizer->LocalizeStrSharpCode(kWrongStructureList, 1, message);
            attention(message, nullptr, false);
            continue;
        }
        *outChosen = Chosen(chosen);
        return 2;
    }
}

sLONG CreateDataFile(VFile* inStructure, VFile** outChosen)
{
    *outChosen = nullptr;
    const VString proposed = inStructure != nullptr ? ProposeNewDataFileName(*inStructure) : VString();
    const VString prompt = InternalDialogFormsExist() ? Localized("Create a new Zq Data File") : VString();
    VRefPtr<VFile> chosen(VFileDialog::PutFile(kZqDataFileKind, proposed, prompt, FolderOf(inStructure), kDataFileDialogOptions),
                          VRefPtr<VFile>::AdoptTag{});
    if (!chosen)
        return 1;
    VString extension;
    chosen->GetExtension(extension);
    // The extension is compared without regard to case or diacritics.
    if (!extension.EqualToString(kZqDataFileExtension, false)) {
        VString path;
        chosen->GetPath(path, FPS_POSIX);
        path += VString(".") + kZqDataFileExtension;
        chosen = VRefPtr<VFile>(new VFile(VFilePath(path, FPS_POSIX)), VRefPtr<VFile>::AdoptTag{});
    }
    *outChosen = chosen.Get();
    (*outChosen)->Retain();
    return 2;
}

VFile* RetainDataFileForStructure(VFile* inStructure, const VDatabaseStartupParameters* inParameters, bool inAlwaysAsk,
                                  bool* ioCreated)
{
    bool created = inParameters != nullptr && inParameters->GetDataFileOpeningMode() == VDatabaseStartupParameters::kDataCreate;
    if (!inAlwaysAsk) {
        VRefPtr<VFile> data;
        if (inParameters != nullptr && !inParameters->GetDataPath().IsEmpty()) {
            data = VRefPtr<VFile>(new VFile(VFilePath(inParameters->GetDataPath(), FPS_POSIX)), VRefPtr<VFile>::AdoptTag{});
            // An alias (a symbolic link) gives its target, or itself when the target cannot be found.
            std::error_code error;
            const std::filesystem::path path(inParameters->GetDataPath().ToUTF8());
            if (std::filesystem::is_symlink(path, error)) {
                const std::filesystem::path target = std::filesystem::canonical(path, error);
                if (!error)
                    data = VRefPtr<VFile>(new VFile(VFilePath(VString(target.string().c_str(), VTC_UTF_8), FPS_POSIX)),
                                          VRefPtr<VFile>::AdoptTag{});
            }
        } else if (inStructure != nullptr) {
            VString stored, resolved, third;
            SDBType type;
            GetDatabaseInfos(inStructure, stored, resolved, third, type, nullptr, nullptr);
            VFilePath path;
            if (!resolved.IsEmpty() && path.FromFullPath(resolved, FPS_POSIX) && path.IsFile()) {
                data = VRefPtr<VFile>(new VFile(path), VRefPtr<VFile>::AdoptTag{});
            } else {
                path = inStructure->GetPath();
                path.SetExtension(kZqDataFileExtension);
                data = VRefPtr<VFile>(new VFile(path), VRefPtr<VFile>::AdoptTag{});
            }
        }
        if (inParameters != nullptr && inParameters->GetCreateStructureFile())
            created = true;
        if (data && (created || data->Exists())) {
            if (ioCreated != nullptr)
                *ioCreated = created;
            return Chosen(data);
        }
    }
    return VMissingDataFileDialog::ShowAndRetainFile(inStructure, ioCreated);
}

// --- The missing data file dialog

VMissingDataFileDialog::VMissingDataFileDialog(VFile* inStructure) : fStructure(inStructure)
{
    if (fStructure != nullptr)
        fStructure->Retain();
}

VMissingDataFileDialog::~VMissingDataFileDialog()
{
    _ForgetChoice();
    if (fStructure != nullptr)
        fStructure->Release();
}

void VMissingDataFileDialog::_ForgetChoice()
{
    fCreated = false;
    if (fChosen != nullptr)
        fChosen->Release();
    fChosen = nullptr;
}

VFile* VMissingDataFileDialog::ShowAndRetainFile(VFile* inStructure, bool* outCreated)
{
    VMissingDataFileDialog delegate(inStructure);
    VRefPtr<VZqFormDescription> form(RetainInternalDialogForm(VString("MissingDataFile")),
                                     VRefPtr<VZqFormDescription>::AdoptTag{});
    VZqDialog* dialog = form ? VZqDialog::Create(form.Get(), &delegate) : nullptr;
    if (dialog != nullptr) {
        dialog->Show(VZqDialog::kModalDialog, 0);
        dialog->RunEventLoop();
        VWindowMgr::Trace(std::string("dialog MissingDataFile ") +
                          (delegate.fChosen != nullptr ? (delegate.fCreated ? "create" : "open")
                                                       : (delegate.fNoData ? "no data" : "canceled")));
        VZqDialog::CloseAndRelease(dialog, true);
    }
    if (outCreated != nullptr)
        *outCreated = delegate.fChosen != nullptr && delegate.fCreated;
    VFile* chosen = delegate.fChosen;
    delegate.fChosen = nullptr;
    return chosen;
}

void VMissingDataFileDialog::DoDialogWillShow(VZqDialog* inDialog)
{
    VString name;
    if (fStructure != nullptr)
        fStructure->GetPath().GetFileName(name, true);
    VRefPtr<VValueBag> values(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    values->SetString("BaseName", name);
    VString message = Localized("MissingDataFile");
    message.Format(*values);
    inDialog->SetString(VString("Mess0"), message);
}

void VMissingDataFileDialog::DoUserAction(VZqDialog* inDialog, const VString& inObject, const VString&)
{
    _ForgetChoice();
    if (inObject.EqualToStringRaw(VString("bNoData"))) {
        fNoData = true;
        inDialog->Cancel();
    } else if (fStructure == nullptr) {
        return;
    } else if (inObject.EqualToStringRaw(VString("bOpen"))) {
        if (SelectDataFile(fStructure, &fChosen, true) == 2)
            inDialog->Cancel();
    } else if (inObject.EqualToStringRaw(VString("bCreate"))) {
        if (CreateDataFile(fStructure, &fChosen) == 2) {
            fCreated = true;
            inDialog->Cancel();
        }
    }
}

// --- The data file step's host

namespace {

class VStartupDataFileHost : public IZqDataFileHost {
public:
    VFile* RetainDataFileForStructure(VFile* inStructure, const VDatabaseStartupParameters* inParameters,
                                      bool inAlwaysAsk, bool* ioCreated) override
    {
        return ::RetainDataFileForStructure(inStructure, inParameters, inAlwaysAsk, ioCreated);
    }
    bool HasBuildHardLink() const override { return GetStartupSources().fBuiltClient; }
    sLONG GetDataFileLookupMode() const override { return GetStartupSources().fDataLookupMode; }
    void SaveDataFilePathMapping(const VFilePath& inDataFile) override
    {
        const VString executable = GetStartupSources().fExecutablePath;
        if (!executable.IsEmpty())
            ::SaveDataFilePathMapping(VFilePath(executable, FPS_POSIX), inDataFile);
    }
};

}  // namespace

void InstallZqDataFileHost()
{
    static VStartupDataFileHost sHost;
    SetZqDataFileHost(&sHost);
}
