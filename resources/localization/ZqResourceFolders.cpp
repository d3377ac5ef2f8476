// Which files of a resource folder join the resource chain.
#include "resources/localization/ZqResourceFolders.h"

#include <algorithm>

#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/strings/VString.h"

using namespace qov;

void CollectResourceFolderFiles(const VFolder& inFolder, std::vector<VRefPtr<VFile>>& outFiles)
{
    outFiles.clear();
    std::vector<VRefPtr<VFile>> files;
    if (inFolder.RetainContents(&files, nullptr) != VE_OK)
        return;
    std::vector<std::pair<VString, VRefPtr<VFile>>> named;
    for (const auto& file : files) {
        VString name;
        file->GetName(name);
        if (!file->MatchExtension(VString("zqxr")) && !file->MatchExtension(VString("rsrc")))
            continue;
        if (name.EqualToString(VString("Localized.rsrc"), true) || name.EqualToString(VString("Compatibility.rsrc"), true))
            continue;
        named.emplace_back(name, file);
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const auto& a, const auto& b) { return a.first.CompareToString(b.first, true) == CR_SMALLER; });
    for (auto& entry : named)
        outFiles.push_back(entry.second);
}
