// The files the users and groups page exports to and imports from: the users-and-groups block of
// the security manager, as it is, in a file of kind "com.zq.zq.userGroup" and extension "zqUG".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/base/VError.h"

namespace qov {
class VFile;
class VFilePath;
}  // namespace qov

extern const char* const kUsersAndGroupsFileKind;
extern const char* const kUsersAndGroupsFileExtension;

// Writes the block as the whole content of the file at the path given the extension "zqUG" (made
// when missing; an older, longer content does not outlive it).
qov::VError WriteUsersAndGroupsFile(const qov::VFilePath& inPath, const void* inBlock, size_t inSize);
// The whole content of the file.
qov::VError ReadUsersAndGroupsFile(const qov::VFile& inFile, std::vector<uint8_t>& outBlock);
