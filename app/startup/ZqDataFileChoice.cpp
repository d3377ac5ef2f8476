// The data path mapping file and the new data file's name. Paths are kept in the POSIX form.
#include "app/startup/ZqDataFileChoice.h"

#include <mutex>

#include "app/files/ZqFileKinds.h"
#include "platform/fenestra/VFileDialog.h"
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

sLONG CreateDataFile(VFile* inStructure, VFile** outChosen)
{
    *outChosen = nullptr;
    const VString proposed = inStructure != nullptr ? ProposeNewDataFileName(*inStructure) : VString();
    VRefPtr<VFile> chosen(VFileDialog::PutFile(kZqDataFileKind, proposed), VRefPtr<VFile>::AdoptTag{});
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
