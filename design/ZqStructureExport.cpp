// The structure's exports.
#include "design/ZqStructureExport.h"

#include "app/database/VZqDatabase_application.h"
#include "app/files/ZqDatabasePaths.h"
#include "app/files/ZqFolders.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"

using namespace qov;

namespace {

// The open database's definition and the name its files take ("Base" for "Base.ZqB"); null
// without an open database.
VValueBag* RetainDefinition(VString& outName)
{
    auto* database = dynamic_cast<VZqDatabase_application*>(VZqDatabase::GetApplicationDatabase());
    CDBZqBase* base = database != nullptr ? database->GetDBZqBase() : nullptr;
    if (base == nullptr || database->GetStructureFile() == nullptr)
        return nullptr;
    VRefPtr<VValueBag> definition(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    if (base->GetDescription(*definition) != VE_OK)
        return nullptr;
    database->GetStructureFile()->GetNameWithoutExtension(outName);
    return definition.Forget();
}

}  // namespace

bool ExportDBStructureToXMLFile()
{
    VString name;
    VRefPtr<VValueBag> definition(RetainDefinition(name), VRefPtr<VValueBag>::AdoptTag{});
    if (!definition)
        return false;
    // No document type: the file reads back as a structure definition wherever it is taken.
    name += ".xml";
    return SaveBagToXMLFile(*definition, VString("base"), VString(), name);
}

bool ExportDBStructureToHTMLFile()
{
    VString name;
    VRefPtr<VValueBag> definition(RetainDefinition(name), VRefPtr<VValueBag>::AdoptTag{});
    if (!definition)
        return false;
    VRefPtr<VFolder> sheets(RetainZqFolder(kZqFolder_XSL, false, nullptr), VRefPtr<VFolder>::AdoptTag{});
    VRefPtr<VFile> sheet(sheets ? new VFile(*sheets, VString("StructureToHTML.xsl")) : nullptr, VRefPtr<VFile>::AdoptTag{});
    if (!sheet || !sheet->Exists()) {
        ShowLocalizedAlert("ExportStructure_NoStyleSheet");
        return false;
    }
    name += ".html";
    VRefPtr<VFile> page(VFileDialog::PutFile(VString("public.html"), name), VRefPtr<VFile>::AdoptTag{});
    if (!page)
        return false;
    if (!SaveBagToXSLTransformedFile(*definition, VString("base"), VString(), sheet.Get(), page.Get())) {
        ShowLocalizedAlert("ExportStructure_Failed");
        return false;
    }
    return true;
}
