// Finds the folder of the self-checks' resource files, named by the environment.
#pragma once

namespace qov {
class VFolder;
class VString;
}  // namespace qov

// The folder named inName inside the folder given by the environment variable "RESOURCES_PATH"
// (a relative path with "/" separators, ending with "/", taken from the executable's folder).
// Returns a new folder the caller releases, or null for an empty name or an unset variable.
// The folder need not exist.
qov::VFolder* RetainTestResourcesFolder(const qov::VString& inName);
