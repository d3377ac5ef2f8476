// The data file of a structure when the startup parameters do not settle it: the data path mapping
// that a built application keeps per executable ("lastDataPath.xml" in its preferences folder), and
// the new data file the user is asked to name.
#pragma once

#include "app/dialogs/VZqDialog.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

class VDatabaseStartupParameters;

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
// Asks where to create a new data file for the structure, in its folder: 2 with the file chosen
// (not created, given the data extension when it has another) in outChosen, owned by the caller;
// 1 when cancelled.
qov::sLONG CreateDataFile(qov::VFile* inStructure, qov::VFile** outChosen);
// Asks for the data file of the structure: 2 with the file chosen in outChosen (owned by the
// caller), 1 when cancelled or when the file chosen does not exist. With inCheckStructure, a data
// file made for another structure is refused with an alert and the question asked again. A
// structure that only opens another one asks for a structure file instead.
qov::sLONG SelectDataFile(qov::VFile* inStructure, qov::VFile** outChosen, bool inCheckStructure);
// Asks for a structure file, or for a data file; the file chosen (a new reference) or null.
qov::VFile* SelectStructureFile();
qov::VFile* SelectDataFile();

// The data file to open with the structure (a new reference, null when there is none):
// the parameters' data file (an alias gives its target), else the one the structure names, else
// the structure's name with the data extension. A file that does not exist is kept only when it
// is to be created (ioCreated); otherwise, or with inAlwaysAsk, the user is asked.
qov::VFile* RetainDataFileForStructure(qov::VFile* inStructure, const VDatabaseStartupParameters* inParameters,
                                       bool inAlwaysAsk, bool* ioCreated);

// Gives the data file step of an opening its answers: the data file of a structure as above, the
// built application's lookup mode and hard link from the start-up sources, and the mapping record
// of the data file opened. Installed once by the application at start.
void InstallZqDataFileHost();

// The dialog shown when the structure's data file is missing: open another data file, create one,
// or go on without data ("MissingDataFile" of the internal dialogs).
class VMissingDataFileDialog : public IZqDialogDelegate {
public:
    explicit VMissingDataFileDialog(qov::VFile* inStructure);
    ~VMissingDataFileDialog() override;
    VMissingDataFileDialog(const VMissingDataFileDialog&) = delete;
    VMissingDataFileDialog& operator=(const VMissingDataFileDialog&) = delete;

    // Shows the dialog and answers the file chosen (a new reference; null when cancelled or when
    // the user goes on without data) and whether it is to be created.
    static qov::VFile* ShowAndRetainFile(qov::VFile* inStructure, bool* outCreated);

    bool WantsNoData() const { return fNoData; }

    void DoDialogWillShow(VZqDialog* inDialog) override;
    void DoUserAction(VZqDialog* inDialog, const qov::VString& inObject, const qov::VString& inAction) override;

private:
    void _ForgetChoice();

    qov::VFile* fStructure;             // retained
    qov::VFile* fChosen = nullptr;      // retained
    bool fCreated = false;
    bool fNoData = false;
};
