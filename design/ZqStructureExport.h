// The open database's structure written to a file the user chooses: its definition as XML (the
// document a new database can be made from), or a page that shows its tables, fields, relations
// and indexes.
#pragma once

// False when nothing was written: no open database, the user cancelled, or the file could not be
// written (the user is told).
bool ExportDBStructureToXMLFile();
// The page is the definition through the style sheet "StructureToHTML.xsl" of the application's
// XSL folder; without it the user is told and nothing is asked.
bool ExportDBStructureToHTMLFile();
