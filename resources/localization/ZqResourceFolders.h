// Which files of a resource folder join a resource chain (the application's, a plug-in's).
#pragma once

#include <vector>

#include "platform/fundo/base/VObject.h"

namespace qov {
class VFile;
class VFolder;
}  // namespace qov

// The files of the folder with the extension "zqxr" or "rsrc", except "Localized.rsrc" and
// "Compatibility.rsrc", by name in ascending order (diacritics significant).
void CollectResourceFolderFiles(const qov::VFolder& inFolder, std::vector<qov::VRefPtr<qov::VFile>>& outFiles);
