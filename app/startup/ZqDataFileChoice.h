// The data file of a structure when the startup parameters do not settle it: the data path mapping
// that a built application keeps per executable ("lastDataPath.xml" in its preferences folder), and
// the new data file the user is asked to name.
#pragma once

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
class VFilePath;
class VValueBag;
}  // namespace qov

// Where the mapping lives and how the program looks it up (0 not at all: the structure keeps the
// path; 1 by application name, the entry opened last; 2 by executable path). The program installs
// it at start; a null file or mode 0 leaves the mapping unused.
void SetDataPathMappingUse(qov::VFile* inMappingFile, qov::sLONG inLookupMode);

// The mapping file (retained; it may not exist), null when the mapping is not in use.
qov::VFile* RetainDataPathMappingFile();
// The mapping (a new bag with the root "DataPathMapping"), null when it is not in use, has no file
// or cannot be read.
qov::VValueBag* LoadDataPathMapping();
// Records that the executable opened the data file now: the last entry of that executable is
// replaced, else one is appended. A mapping file that cannot be read is set aside under a new name
// (never deleted) before the new file is written. False when the mapping is not in use or the file
// cannot be written.
bool SaveDataFilePathMapping(const qov::VFilePath& inExecutablePath, const qov::VFilePath& inDataFilePath);
// The data file the mapping gives for the executable by the lookup mode; empty when none, or when
// the file it names does not exist.
qov::VString FindMappedDataFilePath(const qov::VValueBag& inMapping, qov::sLONG inLookupMode,
                                    const qov::VFilePath& inExecutablePath);

// The name proposed for a new data file of the structure: its name with the data extension, or the
// first of name1 ... name99 that no file in its folder has (the plain name when all exist).
qov::VString ProposeNewDataFileName(const qov::VFile& inStructure);
// Asks where to create a new data file for the structure: 2 with the file chosen (not created,
// given the data extension when it has another) in outChosen, owned by the caller; 1 when cancelled.
qov::sLONG CreateDataFile(qov::VFile* inStructure, qov::VFile** outChosen);
