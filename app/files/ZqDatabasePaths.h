// Where a structure's data lives, structure definitions and value bags as XML files, the default
// settings file, and the names of the maintenance logs.
#pragma once

/*
** STORED DATA PATH
**
** A stored data path (the structure's extra property "data_file_path") is read by
** ResolveStoredRelativPath:
**   ":Sub:f.ZqD"    relative to the structure file's folder, ":" between names (legacy form)
**   "\Sub\f.ZqD"    the same with "\" between names (each "\" reads as ":")
**   anything else   a full path in the system form
**
** XML FILES OF VALUE BAGS (SaveBagToXMLFile)
**
** UTF-8, no byte-order mark:
**   <?xml version="1.0" encoding="UTF-8"?>LF
**   <!DOCTYPE root SYSTEM "dtd" >LF            only when a DTD name is given
**   the bag as XML under the root element, one tab of indentation per level, LF after the root
**
** A structure definition is such a file with the root element "base". It may name DTDs under
** kZqDTDBaseURL: they are read from the application's DTD folder. Any other external entity or
** DTD (a local file, the network) is refused and fails the read.
**
** LOG FILE NAMES (in the database's "Logs" folder)
**
**   kind 1 verify            <base>_Verify_Log[_<stamp>].xml
**   kind 2 compact           <base>_Compact_Log[_<stamp>].xml
**   kind 3 repair            <base>_Repair_Log[_<stamp>].xml
**   kind 4 data conversion   DataConversion_Log[_<stamp>].log
**   other kinds              [_<stamp>].xml
**
** <base> is the structure file's name without extension (the database's name without one);
** <stamp> is the local time "YYYY-MM-DD hh-mm-ss" ("Base_Verify_Log_2024-01-02 03-04-05.xml").
*/

#include <ctime>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
class VValueBag;
}  // namespace qov
class IZqFolderDatabase;

enum EZqLogKind : qov::sLONG {
    kZqLog_Verify = 1,
    kZqLog_Compact = 2,
    kZqLog_Repair = 3,
    kZqLog_DataConversion = 4,
};

// The prefix of the system ids whose DTDs are read from the application's DTD folder.
extern const qov::VString kZqDTDBaseURL;

// --- Data paths
// The file a stored data path names (not checked for existence), retained; null for an empty
// text or an invalid relative path.
qov::VFile* ResolveStoredRelativPath(const qov::VFile& inStructureFile, const qov::VString& inStoredPath);
// The structure's default data file: its folder / "Default Data" / "Default" with the data file
// extension (system form).
void GetDefaultReadOnlyDataFilePath(const qov::VFile& inStructureFile, qov::VString& outPath);

// --- XML
// A structure definition file (root element "base") as a new bag; null when the file is missing,
// or, after an alert that says so, when it cannot be read or names an entity outside the DTD
// folder.
qov::VValueBag* CreateBagFromFromXMLDefinitionFile(const qov::VFile& inFile);
// XML text as a new bag under the root element; null on error, told in an alert when asked. DTDs
// under the DTD base are read from the DTD folder, every other external entity is refused. The
// options are the parser's (VXMLParser.h).
qov::VValueBag* CreateBagFromXML(const qov::VString& inXML, const qov::VString& inRootElementName,
                                 qov::uLONG inOptions = 0, bool inShowErrors = false);
// The document text above.
void MakeBagXMLText(const qov::VValueBag& inBag, const qov::VString& inRootElementName, const qov::VString& inDTDName,
                    qov::VString& outText);
// Writes the document as the whole content of the file; false when it could not be written.
bool SaveBagToXMLFile(const qov::VValueBag& inBag, const qov::VString& inRootElementName, const qov::VString& inDTDName,
                      const qov::VFile* inFile);
// The same in a file the user chooses ("public.xml", the default name with ".xml" proposed);
// false when the user cancels or the file cannot be written.
bool SaveBagToXMLFile(const qov::VValueBag& inBag, const qov::VString& inRootElementName, const qov::VString& inDTDName,
                      const qov::VString& inDefaultFileName);
// With a style sheet: the bag's document transformed by it; without: the document itself. False
// without a destination, when the transformation fails or when the destination cannot be opened
// or written (a destination that could not be written keeps what it had).
bool SaveBagToXSLTransformedFile(const qov::VValueBag& inBag, const qov::VString& inRootElementName,
                                 const qov::VString& inDTDName, const qov::VFile* inXSLFile,
                                 const qov::VFile* inDestination);

// Shows the application's text of that key in an alert.
void ShowLocalizedAlert(const char* inKey);

// --- Settings
// The application's default settings file (resources folder / "default.ZqSettings"), retained;
// null when the application has no resources folder. Made once for the life of the program.
qov::VFile* RetainDefaultDBSettingsFile();

// --- Logs
// The name (without extension) and extension (with the dot) of a log; with a time, the time is
// appended as the stamp.
void GetZqLogFileName(const qov::VString& inBaseName, qov::sLONG inKind, const std::tm* inTime, qov::VString& outName,
                      qov::VString& outExtension);
// The next log file to write (not created), retained; null without a logs folder. With
// inTimestamp its name carries the current local time.
qov::VFile* RetainNextZqLogFileForWrite(qov::sLONG inKind, const IZqFolderDatabase* inDatabase, bool inTimestamp);
qov::VFile* RetainNextZqLogFileForWrite(qov::sLONG inKind, const qov::VFile& inStructureFile, bool inTimestamp);
// How many split log files are kept by default (0: all).
qov::sLONG GetZqDefaultLogFilesToKeep();
void SetZqDefaultLogFilesToKeep(qov::sLONG inCount);
// The latest log of the kind in the database's logs folder, retained; null when there is none.
// Timestamped logs are ordered by the time in their names; the plain log wins over the latest of
// them only when it was modified after it.
qov::VFile* RetainLatestReadableZqLogFile(qov::sLONG inKind, const IZqFolderDatabase* inDatabase);
