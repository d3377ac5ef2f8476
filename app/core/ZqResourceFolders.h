// Which files of a resource folder join the application's resource chain, and in what order.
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
