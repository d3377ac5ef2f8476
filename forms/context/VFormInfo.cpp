// The names of forms.
#include "forms/context/VFormInfo.h"

#include "dbbinding/interface/VZqDatabase.h"
#include "dbbinding/structure/dbdefinition.h"
#include "platform/fundo/strings/VString.h"

void VFormInfo::GetDecoratedName(VZqDatabase* database, VDBZqTableProxy* table, const qov::VString& name,
                                 qov::VString& outName)
{
    outName = qov::VString();
    if (table != nullptr) {
        GetDecoratedTableName(table, outName);
        outName += qov::VString(".");
    }
    outName += name;
    if (database != nullptr && !database->IsHostDatabase()) {
        qov::VString component;
        database->GetName(component);
        outName += qov::VString(" (") + component + qov::VString(")");
    }
}
