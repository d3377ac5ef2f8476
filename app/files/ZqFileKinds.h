// File extensions (without the dot), type identifiers and default names of the system's documents.
#pragma once

#include "platform/fundo/strings/VString.h"

// Extensions.
extern const qov::VString kZqPackageExtension;                  // "zqbase": database package folder
extern const qov::VString kZqStructureFileExtension;            // "ZqB": interpreted structure
extern const qov::VString kZqCompiledStructureFileExtension;    // "ZqC": compiled structure
extern const qov::VString kZqDataFileExtension;                 // "ZqD"
extern const qov::VString kZqStructureIndexFileExtension;       // "ZqIndy"
extern const qov::VString kZqDataIndexFileExtension;            // "ZqIndx"
extern const qov::VString kZqAlternateStructureFileExtension;   // "ZqA"
extern const qov::VString kZqLibraryPackageExtension;           // "ZqLibrary": object library package
extern const qov::VString kZqLibraryFileExtension;              // "zqIL": object library file
extern const qov::VString kZqJournalFileExtension;              // "journal"
extern const qov::VString kZqFormulaFileExtension;              // "zqfr"
extern const qov::VString kZqQueryFileExtension;                // "zqdf"
extern const qov::VString kZqLabelFileExtension;                // "zqlb"
extern const qov::VString kZqLinkFileExtension;                 // "ZqLink": database shortcut
extern const qov::VString kZqPreferencesExtension;              // "ZqPreferences"
extern const qov::VString kZqSettingsExtension;                 // "ZqSettings"
extern const qov::VString kZqSolutionExtension;                 // "ZqSolution"
extern const qov::VString kZqProjectExtension;                  // "ZqProject"
extern const qov::VString kZqFormExtension;                     // "ZqForm"
extern const qov::VString kZqStructureCatalogExtension;         // "ZqCatalog"
extern const qov::VString kZqEntityModelsExtension;             // "ZqEntityModels"
extern const qov::VString kZqSyncHeaderExtension;               // "ZqSyncHeader"
extern const qov::VString kZqSyncDataExtension;                 // "ZqSyncData"
extern const qov::VString kZqMethodExtension;                   // "ZqMethod"
extern const qov::VString kZqFormMethodExtension;               // "ZqFormMethod"
extern const qov::VString kZqEventHandlerExtension;             // "ZqEventHandler"
extern const qov::VString kZqTriggerExtension;                  // "ZqTrigger"

// Type identifiers.
extern const qov::VString kZqPackageFileKind;
extern const qov::VString kZqStructureFileKind;
extern const qov::VString kZqInterpretedStructureFileKind;
extern const qov::VString kZqCompiledStructureFileKind;
extern const qov::VString kZqDataFileKind;
extern const qov::VString kZqLibraryPackageFileKind;
extern const qov::VString kZqLibraryFileKind;
extern const qov::VString kZqJournalFileKind;
extern const qov::VString kZqMethodFileKind;
extern const qov::VString kZqMethodKind;
extern const qov::VString kZqFormMethodFileKind;
extern const qov::VString kZqFormulaFileKind;
extern const qov::VString kZqQueryFileKind;
extern const qov::VString kZqLabelFileKind;
extern const qov::VString kZqLinkFileKind;
extern const qov::VString kZqPreferencesFileKind;
extern const qov::VString kZqSettingsFileKind;
extern const qov::VString kZqSolutionFileKind;
extern const qov::VString kZqProjectFileKind;
extern const qov::VString kZqStructureCatalogKind;
extern const qov::VString kZqFormFileKind;
extern const qov::VString kZqListFileKind;
extern const qov::VString kZqEventHandlerKind;
extern const qov::VString kZqSQLScriptKind;

// Default names: the logs folder beside a structure file, and the default data file of a
// structure (structure folder / "Default Data" / "Default" with the data file extension).
extern const qov::VString kZqLogFolderName;
extern const qov::VString kZqDefaultDataFolderName;
extern const qov::VString kZqDefaultDataFileName;
