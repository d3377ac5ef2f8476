// The cache description of a client folder, written as a value bag in XML.
#include "network/ZqClientCache.h"

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/xml/VValueBagXML.h"

using namespace qov;

namespace {

constexpr const char* kCacheFileName = "Cache.xml";
constexpr const char* kRootElement = "cache";

bool AddFolderFiles(const VFolder& inFolder, const VString& inPrefix, bool inTop, VValueBag& ioDescription)
{
    std::vector<VRefPtr<VFile>> files;
    std::vector<VRefPtr<VFolder>> folders;
    if (inFolder.RetainContents(&files, &folders) != VE_OK)
        return false;
    for (const VRefPtr<VFile>& file : files) {
        VString name;
        file->GetName(name);
        if (inTop && name == VString(kCacheFileName))
            continue;
        sLONG8 size = 0;
        VTime modified;
        if (file->GetSize(&size) != VE_OK || file->GetModificationTime(&modified) != VE_OK)
            return false;
        VRefPtr<VValueBag> entry(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        entry->SetString("path", inPrefix + name);
        entry->SetLong8("size", size);
        entry->SetTime("modified", modified);
        ioDescription.AddElement("file", entry.Get());
    }
    for (const VRefPtr<VFolder>& folder : folders) {
        VString name;
        folder->GetName(name);
        if (!AddFolderFiles(*folder, inPrefix + name + VString("/"), false, ioDescription))
            return false;
    }
    return true;
}

}  // namespace

bool BuildCacheFile(VFolder* inCacheFolder, bool inRebuild)
{
    if (inCacheFolder == nullptr || !inCacheFolder->Exists())
        return false;
    VRefPtr<VFile> descriptionFile(new VFile(*inCacheFolder, VString(kCacheFileName)), VRefPtr<VFile>::AdoptTag{});
    if (!inRebuild && descriptionFile->Exists()) {
        VRefPtr<VValueBag> kept(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        if (LoadBagFromXMLFile(*descriptionFile, VString(kRootElement), *kept) == VE_OK)
            return true;
    }
    VRefPtr<VValueBag> description(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    if (!AddFolderFiles(*inCacheFolder, VString(), true, *description))
        return false;
    return SaveBagToXMLFile(*description, VString(kRootElement), *descriptionFile) == VE_OK;
}
