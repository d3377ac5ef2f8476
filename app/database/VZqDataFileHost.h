// What the data file step of an opening asks of the program above the database: the start-up code
// installs its answers before it opens a database.
#pragma once

#include "platform/carbon/ResourceFiles.h"
#include "platform/fundo/base/Types.h"

namespace qov {
class VFile;
class VFilePath;
}  // namespace qov
class VDatabaseStartupParameters;

class IZqDataFileHost {
public:
    virtual ~IZqDataFileHost() = default;
    // The data file of the structure (a new reference), asking the user when alwaysAsk is set or
    // the file is missing; null when none was chosen. created tells whether it is to be made.
    virtual qov::VFile* RetainDataFileForStructure(qov::VFile* structure, const VDatabaseStartupParameters* parameters,
                                                   bool alwaysAsk, bool* created) = 0;
    // Whether the application carries a build hard link ("BuildHardLink").
    virtual bool HasBuildHardLink() const { return false; }
    // How a built application finds its data file: 0 the structure keeps its path, 1 by
    // application name, 2 by executable path.
    virtual qov::sLONG GetDataFileLookupMode() const { return 0; }
    // Records that the application's executable opened the data file.
    virtual void SaveDataFilePathMapping(const qov::VFilePath& dataFile) {}
    // The data file now open is the application's.
    virtual void UpdateDatabaseOutsidePackageZqLink(bool) {}
};

// The host (not owned; null to forget it). Without one, the data file is the one the startup
// parameters name, and nobody is asked.
void SetZqDataFileHost(IZqDataFileHost* host);
IZqDataFileHost* GetZqDataFileHost();

// The application's own resource file (the first one it opened), -1 when none.
void SetZqApplicationResFile(ResFileRefNum file);
ResFileRefNum GetZqApplicationResFile();
// Whether the export of the structure's resources is enabled: the application's own resource file
// holds the resource 'EXPS' 234.
bool ExportPseudoRessourcesEnabled();
