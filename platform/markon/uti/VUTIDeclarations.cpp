// The types the type-identifier manager knows from the start: the common public types and the
// document types the application declares.
#include <initializer_list>

#include "platform/markon/uti/VUTIManager.h"

namespace qov {

namespace {

VUTIDeclaration UTIDeclare(const char* inIdentifier, std::initializer_list<const char*> inConformsTo,
                           std::initializer_list<const char*> inExtensions, std::initializer_list<const char*> inMIMETypes,
                           const char* inDescription)
{
    VUTIDeclaration declaration;
    declaration.fIdentifier = VString(inIdentifier);
    for (const char* parent : inConformsTo)
        declaration.fConformsTo.emplace_back(parent);
    for (const char* extension : inExtensions)
        declaration.fExtensions.emplace_back(extension);
    for (const char* mime : inMIMETypes)
        declaration.fMIMETypes.emplace_back(mime);
    declaration.fDescription = VString(inDescription);
    return declaration;
}

std::vector<VUTIDeclaration> UTIBuildTable()
{
    return {
        // Common public types.
        UTIDeclare("public.item", {}, {}, {}, "item"),
        UTIDeclare("public.content", {}, {}, {}, "content"),
        UTIDeclare("public.data", {"public.item"}, {}, {"application/octet-stream"}, "data"),
        UTIDeclare("public.directory", {"public.item"}, {}, {}, "directory"),
        UTIDeclare("public.folder", {"public.directory"}, {}, {}, "folder"),
        UTIDeclare("com.apple.package", {"public.directory"}, {}, {}, "package"),
        UTIDeclare("public.text", {"public.data", "public.content"}, {}, {"text/plain"}, "text"),
        UTIDeclare("public.plain-text", {"public.text"}, {"txt", "text"}, {"text/plain"}, "plain text"),
        UTIDeclare("public.utf8-plain-text", {"public.plain-text"}, {}, {"text/plain;charset=utf-8"}, "Unicode text"),
        UTIDeclare("public.xml", {"public.text"}, {"xml"}, {"application/xml", "text/xml"}, "XML document"),
        UTIDeclare("public.html", {"public.text"}, {"html", "htm"}, {"text/html"}, "HTML document"),
        UTIDeclare("public.json", {"public.text"}, {"json"}, {"application/json"}, "JSON document"),
        UTIDeclare("public.sql", {"public.plain-text"}, {"sql"}, {"application/sql"}, "SQL script"),
        UTIDeclare("public.rtf", {"public.text"}, {"rtf"}, {"text/rtf"}, "rich text document"),
        UTIDeclare("public.comma-separated-values-text", {"public.plain-text"}, {"csv"}, {"text/csv"}, "CSV document"),
        UTIDeclare("public.tab-separated-values-text", {"public.plain-text"}, {"tsv"}, {"text/tab-separated-values"},
                   "tab-separated text"),
        UTIDeclare("public.image", {"public.data", "public.content"}, {}, {}, "image"),
        UTIDeclare("public.png", {"public.image"}, {"png"}, {"image/png"}, "PNG image"),
        UTIDeclare("public.jpeg", {"public.image"}, {"jpg", "jpeg"}, {"image/jpeg"}, "JPEG image"),
        UTIDeclare("com.compuserve.gif", {"public.image"}, {"gif"}, {"image/gif"}, "GIF image"),
        UTIDeclare("public.tiff", {"public.image"}, {"tif", "tiff"}, {"image/tiff"}, "TIFF image"),
        UTIDeclare("com.microsoft.bmp", {"public.image"}, {"bmp"}, {"image/bmp"}, "BMP image"),
        UTIDeclare("public.svg-image", {"public.image", "public.xml"}, {"svg"}, {"image/svg+xml"}, "SVG image"),
        UTIDeclare("com.adobe.pdf", {"public.data", "public.content"}, {"pdf"}, {"application/pdf"}, "PDF document"),
        UTIDeclare("public.zip-archive", {"public.data"}, {"zip"}, {"application/zip"}, "ZIP archive"),
        UTIDeclare("org.gnu.gnu-zip-archive", {"public.data"}, {"gz"}, {"application/gzip"}, "gzip archive"),
        UTIDeclare("com.apple.xml-property-list", {"public.xml"}, {"plist"}, {}, "property list"),

        // The application's documents.
        UTIDeclare("com.zq.zq.database-package", {"com.apple.package"}, {"zqbase"}, {}, "Zq database"),
        UTIDeclare("com.zq.zq.structure-file", {"public.data"}, {}, {}, "Zq structure file"),
        UTIDeclare("com.zq.zq.interpreted-structure-file", {"com.zq.zq.structure-file"}, {"ZqB"}, {},
                   "Zq interpreted structure file"),
        UTIDeclare("com.zq.zq.compiled-structure-file", {"com.zq.zq.structure-file"}, {"ZqC"}, {},
                   "Zq compiled structure file"),
        UTIDeclare("com.zq.zq.alternate-structure-file", {"com.zq.zq.structure-file"}, {"ZqA"}, {},
                   "Zq alternate structure file"),
        UTIDeclare("com.zq.zq.data-file", {"public.data"}, {"ZqD"}, {}, "Zq data file"),
        UTIDeclare("com.zq.zq.structure-index-file", {"public.data"}, {"ZqIndy"}, {}, "Zq structure index file"),
        UTIDeclare("com.zq.zq.data-index-file", {"public.data"}, {"ZqIndx"}, {}, "Zq data index file"),
        UTIDeclare("com.zq.zq.objectLibrary-package", {"com.apple.package"}, {"ZqLibrary"}, {}, "Zq object library"),
        UTIDeclare("com.zq.zq.objectLibrary", {"public.data"}, {"zqIL"}, {}, "Zq object library file"),
        UTIDeclare("com.zq.zq.journalFile", {"public.data"}, {"journal"}, {}, "Zq journal file"),
        UTIDeclare("com.zq.zq.method", {"public.plain-text"}, {}, {}, "Zq method"),
        UTIDeclare("com.zq.zq.methodFile", {"com.zq.zq.method"}, {"ZqMethod"}, {}, "Zq method file"),
        UTIDeclare("com.zq.zq.formMethodFile", {"com.zq.zq.method"}, {"ZqFormMethod"}, {}, "Zq form method file"),
        UTIDeclare("com.zq.zq.event-handler", {"com.zq.zq.method"}, {"ZqEventHandler"}, {}, "Zq event handler"),
        UTIDeclare("com.zq.zq.trigger", {"com.zq.zq.method"}, {"ZqTrigger"}, {}, "Zq trigger"),
        UTIDeclare("com.zq.zq.formula", {"public.data"}, {"zqfr"}, {}, "Zq formula"),
        UTIDeclare("com.zq.zq.queryFile", {"public.data"}, {"zqdf"}, {}, "Zq query"),
        UTIDeclare("com.zq.zq.labelFile", {"public.data"}, {"zqlb"}, {}, "Zq label document"),
        UTIDeclare("com.zq.zq.database-shortcut", {"public.xml"}, {"ZqLink"}, {}, "Zq database shortcut"),
        UTIDeclare("com.zq.zq.preferences", {"public.xml"}, {"ZqPreferences"}, {}, "Zq preferences"),
        UTIDeclare("com.zq.zq.settings", {"public.xml"}, {"ZqSettings"}, {}, "Zq settings"),
        UTIDeclare("com.zq.zq.solution", {"public.data"}, {"ZqSolution"}, {}, "Zq solution"),
        UTIDeclare("com.zq.zq.project", {"public.json"}, {"ZqProject"}, {}, "Zq project"),
        UTIDeclare("com.zq.zq.structure-catalog-file", {"public.xml"}, {"ZqCatalog"}, {}, "Zq structure catalog"),
        UTIDeclare("com.zq.zq.entity-models", {"public.json"}, {"ZqEntityModels"}, {}, "Zq entity models"),
        UTIDeclare("com.zq.zq.sync-header", {"public.data"}, {"ZqSyncHeader"}, {}, "Zq synchronisation header"),
        UTIDeclare("com.zq.zq.sync-data", {"public.data"}, {"ZqSyncData"}, {}, "Zq synchronisation data"),
        UTIDeclare("com.zq.zq.formFile", {"public.json"}, {"ZqForm"}, {}, "Zq form"),
        UTIDeclare("com.zq.zq.list", {"public.data"}, {}, {}, "Zq choice list"),
        UTIDeclare("com.zq.zq.importExportFile", {"public.data"}, {"zqie"}, {}, "Zq import/export file"),
        UTIDeclare("com.zq.foreign-types.dif", {"public.text"}, {"dif"}, {}, "DIF document"),
        UTIDeclare("com.zq.foreign-types.sylk", {"public.text"}, {"slk"}, {}, "SYLK document"),
        UTIDeclare("com.zq.foreign-types.dbf", {"public.data"}, {"dbf"}, {}, "DBF database"),
    };
}

}  // namespace

const std::vector<VUTIDeclaration>& GetBuiltInUTIDeclarations()
{
    static const std::vector<VUTIDeclaration> sTable = UTIBuildTable();
    return sTable;
}

}  // namespace qov
