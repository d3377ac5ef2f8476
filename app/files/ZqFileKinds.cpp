// File extensions, type identifiers and default names of the system's documents.
#include "app/files/ZqFileKinds.h"

using qov::VString;

const VString kZqPackageExtension("zqbase");
const VString kZqStructureFileExtension("ZqB");
const VString kZqCompiledStructureFileExtension("ZqC");
const VString kZqDataFileExtension("ZqD");
const VString kZqStructureIndexFileExtension("ZqIndy");
const VString kZqDataIndexFileExtension("ZqIndx");
const VString kZqAlternateStructureFileExtension("ZqA");
const VString kZqLibraryPackageExtension("ZqLibrary");
const VString kZqLibraryFileExtension("zqIL");
const VString kZqJournalFileExtension("journal");
const VString kZqFormulaFileExtension("zqfr");
const VString kZqQueryFileExtension("zqdf");
const VString kZqLabelFileExtension("zqlb");
const VString kZqLinkFileExtension("ZqLink");
const VString kZqPreferencesExtension("ZqPreferences");
const VString kZqSettingsExtension("ZqSettings");
const VString kZqSolutionExtension("ZqSolution");
const VString kZqProjectExtension("ZqProject");
const VString kZqFormExtension("ZqForm");
const VString kZqStructureCatalogExtension("ZqCatalog");
const VString kZqEntityModelsExtension("ZqEntityModels");
const VString kZqSyncHeaderExtension("ZqSyncHeader");
const VString kZqSyncDataExtension("ZqSyncData");
const VString kZqMethodExtension("ZqMethod");
const VString kZqFormMethodExtension("ZqFormMethod");
const VString kZqEventHandlerExtension("ZqEventHandler");
const VString kZqTriggerExtension("ZqTrigger");

const VString kZqPackageFileKind("com.zq.zq.database-package");
const VString kZqStructureFileKind("com.zq.zq.structure-file");
const VString kZqInterpretedStructureFileKind("com.zq.zq.interpreted-structure-file");
const VString kZqCompiledStructureFileKind("com.zq.zq.compiled-structure-file");
const VString kZqDataFileKind("com.zq.zq.data-file");
const VString kZqLibraryPackageFileKind("com.zq.zq.objectLibrary-package");
const VString kZqLibraryFileKind("com.zq.zq.objectLibrary");
const VString kZqJournalFileKind("com.zq.zq.journalFile");
const VString kZqMethodFileKind("com.zq.zq.methodFile");
const VString kZqMethodKind("com.zq.zq.method");
const VString kZqFormMethodFileKind("com.zq.zq.formMethodFile");
const VString kZqFormulaFileKind("com.zq.zq.formula");
const VString kZqQueryFileKind("com.zq.zq.queryFile");
const VString kZqLabelFileKind("com.zq.zq.labelFile");
const VString kZqLinkFileKind("com.zq.zq.database-shortcut");
const VString kZqPreferencesFileKind("com.zq.zq.preferences");
const VString kZqSettingsFileKind("com.zq.zq.settings");
const VString kZqSolutionFileKind("com.zq.zq.solution");
const VString kZqProjectFileKind("com.zq.zq.project");
const VString kZqStructureCatalogKind("com.zq.zq.structure-catalog-file");
const VString kZqFormFileKind("com.zq.zq.formFile");
const VString kZqListFileKind("com.zq.zq.list");
const VString kZqEventHandlerKind("com.zq.zq.event-handler");
const VString kZqSQLScriptKind("public.sql");

const VString kZqLogFolderName("Logs");
const VString kZqDefaultDataFolderName("Default Data");
const VString kZqDefaultDataFileName("Default");
