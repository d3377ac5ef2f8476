// Users-and-groups files.
#include "app/menus/ZqUsersAndGroupsFiles.h"

#include <memory>

#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFileDesc.h"
#include "platform/fundo/files/VFilePath.h"

using namespace qov;

const char* const kUsersAndGroupsFileKind = "com.zq.zq.userGroup";
const char* const kUsersAndGroupsFileExtension = "zqUG";

VError WriteUsersAndGroupsFile(const VFilePath& inPath, const void* inBlock, size_t inSize)
{
    VFilePath path(inPath);
    path.SetExtension(VString(kUsersAndGroupsFileExtension));
    VRefPtr<VFile> file(new VFile(path), VRefPtr<VFile>::AdoptTag{});
    // The block is the whole content: an older, longer file is emptied first, so that nothing of it
    // is left behind the block.
    VFileDesc* opened = nullptr;
    VError err = file->Open(FA_READ_WRITE, &opened, FileOpenOptions(FO_CreateIfNotFound | FO_Overwrite));
    std::unique_ptr<VFileDesc> desc(opened);
    if (err != VE_OK || !desc)
        return err != VE_OK ? err : VE_UNKNOWN_ERROR;
    return inSize > 0 ? desc->PutData(inBlock, VSize(inSize), sLONG8(0)) : VE_OK;
}

VError ReadUsersAndGroupsFile(const VFile& inFile, std::vector<uint8_t>& outBlock)
{
    outBlock.clear();
    VFileDesc* opened = nullptr;
    VError err = inFile.Open(FA_READ, &opened);
    std::unique_ptr<VFileDesc> desc(opened);
    if (err != VE_OK || !desc)
        return err != VE_OK ? err : VE_UNKNOWN_ERROR;
    sLONG8 size = 0;
    err = desc->GetSize(&size);
    if (err != VE_OK)
        return err;
    outBlock.resize(size_t(size));
    return size > 0 ? desc->GetData(outBlock.data(), VSize(size), sLONG8(0)) : VE_OK;
}
