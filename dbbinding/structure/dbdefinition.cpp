// Tables and fields by number and by name, bracketed names, and field kinds.
#include "dbbinding/structure/dbdefinition.h"

#include "dbbinding/interface/VZqDatabase.h"
#include "dbbinding/structure/VDBZqTableProxy.h"
#include "language/syntax/Formula.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/strings/VString.h"
#include "platform/markon/localization/VLocalizationManager.h"

namespace {

VZqDatabase* AppDatabase() { return VZqDatabase::GetApplicationDatabase(); }

bool IsFieldVisible(const VDBZqTableProxy* table, int16_t field)
{
    qov::VValueBag* extra = VDBZqTableProxy::GetFieldExtraProperties(table, field);
    const bool visible = DBZqBagKeys::visible.Get(extra);
    if (extra != nullptr)
        extra->Release();
    return visible;
}

}  // namespace

int16_t GetFirstTableNo() { return GetNextTableNo(AppDatabase(), 0); }
int16_t GetLastTableNo() { return GetLastTableNo(AppDatabase()); }
int16_t GetLastTableNo(VZqDatabase* database) { return database != nullptr ? database->GetLastTableNo() : 0; }
int16_t GetNextTableNo(int16_t n) { return GetNextTableNo(AppDatabase(), n); }
int16_t GetNextTableNo(VZqDatabase* database, int16_t n) { return database != nullptr ? database->GetNextTableNo(n) : 0; }
int16_t GetTableNo(const VDBZqTableProxy* table) { return table != nullptr ? table->GetTableNo() : 0; }

int16_t GetMasterTable(const VDBZqTableProxy* table)
{
    if (table == nullptr)
        return 0;
    while (table->GetParent() != nullptr)
        table = table->GetParent();
    return table->GetTableNo();
}

VZqDatabase* GetTableDatabase(const VDBZqTableProxy* table) { return table != nullptr ? AppDatabase() : nullptr; }

bool IsTableLeaveTagOnDelete(int16_t) { return false; }

bool IsTableVisibleToUser(const VDBZqTableProxy* table, bool checkFields)
{
    if (table == nullptr || !table->IsVisible() || table->IsTrashed())
        return false;
    if (!checkFields)
        return true;
    std::vector<int16_t> fields;
    table->GetValidFields(fields);
    for (int16_t field : fields)
        if (IsFieldVisible(table, field))
            return true;
    return false;
}

VDBZqTableProxy* GetCritHandle(int16_t table) { return GetCritHandle(AppDatabase(), table); }

VDBZqTableProxy* GetCritHandle(VZqDatabase* database, int16_t table)
{
    return database != nullptr ? database->GetCritHandle(table) : nullptr;
}

VDBZqTableProxy* GetCritHandle(VDBZqTableProxy* table, int16_t field)
{
    if (field == 0 || table == nullptr)
        return table;
    return table->GetSubTable(field);
}

bool GetCritHandle(const champoper& token, VDBZqTableProxy* defaultTable, VDBZqTableProxy** outTable, int16_t* outField)
{
    *outTable = nullptr;
    *outField = 0;
    const int16_t depth = token.GetWord(6);
    if (depth > 1)
        return false;
    const int16_t number = token.GetWord(4);
    VDBZqTableProxy* table = number == 0 ? defaultTable : GetCritHandle(number);
    if (table == nullptr)
        return false;
    const int16_t field = token.GetWord(2);
    *outTable = table;
    *outField = field;
    if (depth != 1 || field == 0)
        return true;
    VDBZqTableProxy* subtable = VDBZqTableProxy::IsFieldSubTable(table, field) ? table->GetSubTable(field) : nullptr;
    if (subtable == nullptr)
        return false;
    const int16_t subfield = token.GetWord(8);
    *outTable = subtable;
    *outField = subfield;
    return subfield >= 1 && subfield <= subtable->GetFieldCount();
}

VDBZqTableProxy* GetMasterCritHandle(VDBZqTableProxy* table, int16_t* outField)
{
    *outField = 0;
    if (table == nullptr || table->GetParent() == nullptr)
        return nullptr;
    *outField = table->GetParent()->FindSubTable(table);
    return table->GetParent();
}

VTableIterator::VTableIterator(VZqDatabase* database)
    : fDatabase(database != nullptr ? database : AppDatabase()), fCurrent(GetNextTableNo(fDatabase, 0))
{
}

int16_t VTableIterator::Next()
{
    fCurrent = fCurrent != 0 ? GetNextTableNo(fDatabase, fCurrent) : 0;
    return fCurrent;
}

VFieldIterator::VFieldIterator(VDBZqTableProxy* table) : fTable(table)
{
    if (fTable != nullptr)
        fTable->GetValidFields(fFields);
    fCurrent = fFields.empty() ? 0 : fFields[0];
}

int16_t VFieldIterator::Next()
{
    if (fCursor < fFields.size())
        ++fCursor;
    fCurrent = fCursor < fFields.size() ? fFields[fCursor] : 0;
    return fCurrent;
}

int16_t FindTableNoByName(const qov::VString& name) { return FindTableNoByName(AppDatabase(), name); }

int16_t FindTableNoByName(VZqDatabase* database, const qov::VString& name)
{
    if (database == nullptr || name.IsEmpty())
        return 0;
    for (int16_t n = 1; n <= database->GetLastTableNo(); ++n) {
        qov::VString tableName;
        VDBZqTableProxy::GetName(database->GetCritHandle(n), tableName);
        if (tableName.EqualToSameKind_Like(name, false))
            return n;
    }
    return 0;
}

int16_t FindFieldNoByName(const VDBZqTableProxy* table, const qov::VString& name)
{
    if (table == nullptr || name.IsEmpty())
        return 0;
    for (int16_t n = table->GetFieldCount(); n >= 1; --n) {
        if (!table->FieldExists(n))
            continue;
        qov::VString fieldName;
        VDBZqTableProxy::GetFieldName(table, n, fieldName);
        if (fieldName.EqualToSameKind_Like(name, false))
            return n;
    }
    return 0;
}

int16_t GetFirstVisibleFieldNo(const VDBZqTableProxy* table)
{
    if (table == nullptr)
        return 0;
    for (int16_t n = 1; n <= table->GetFieldCount(); ++n)
        if (table->FieldExists(n) && IsFieldVisible(table, n))
            return n;
    return 0;
}

qov::VError SetTableName(VDBZqTableProxy* table, const qov::VString& name, VZqDatabase* database,
                         CDBZqBaseContext* context)
{
    CDBZqTable* engineTable = table != nullptr ? table->RetainDBZqTable() : nullptr;
    if (engineTable == nullptr)
        return qov::VE_UNKNOWN_ERROR;
    CDBZqContext* ownContext = nullptr;
    CDBZqBaseContext* ownBaseContext = nullptr;
    if (context == nullptr && database != nullptr && database->GetDBZqBase() != nullptr &&
        database->GetDBZqManager() != nullptr) {
        ownContext = database->GetDBZqManager()->NewContext(nullptr, false);
        if (ownContext != nullptr)
            ownBaseContext = ownContext->NewBaseContext(database->GetDBZqBase());
        context = ownBaseContext;
    }
    const qov::VError err = engineTable->SetName(name, context);
    if (ownBaseContext != nullptr)
        ownBaseContext->Release();
    if (ownContext != nullptr)
        ownContext->Release();
    engineTable->Release();
    return err;
}

void GetDecoratedTableName(const VDBZqTableProxy* table, qov::VString& outName)
{
    qov::VString name;
    if (table != nullptr && table->GetParent() != nullptr) {
        const VDBZqTableProxy* parent = table->GetParent();
        VDBZqTableProxy::GetName(parent, name);
        qov::VString subtableField;
        VDBZqTableProxy::GetFieldName(parent, parent->FindSubTable(table), subtableField);
        outName = "[";
        outName += name;
        outName += "]";
        outName += subtableField;
        return;
    }
    VDBZqTableProxy::GetName(table, name);
    outName = "[";
    outName += name;
    outName += "]";
}

void GetDecoratedFieldName(const VDBZqTableProxy* table, int16_t field, qov::VString& outName)
{
    GetDecoratedTableName(table, outName);
    if (field == 0)
        return;
    qov::VString fieldName;
    VDBZqTableProxy::GetFieldName(table, field, fieldName);
    if (table != nullptr && table->GetParent() != nullptr)
        outName.AppendChar('\'');
    outName += fieldName;
}

bool IsGoodTableName(const qov::VString& name, bool /*showAlert*/, VDBZqTableProxy* table)
{
    // The alerts come with the application's dialogs; until then the answer alone is given.
    CDBZqManager* manager = CDBZqManager::RetainManager(nullptr);
    if (manager == nullptr)
        return true;
    VZqDatabase* database = AppDatabase();
    CDBZqTable* renamed = table != nullptr ? table->RetainDBZqTable() : nullptr;
    const qov::VError err =
            manager->IsGoodName(name, DBZq_NameKind(1), database != nullptr ? database->GetDBZqBase() : nullptr, renamed);
    if (renamed != nullptr)
        renamed->Release();
    manager->Release();
    return err == qov::VE_OK;
}

uint8_t GetFieldKind(const CDBZqField* field, int16_t* outLength, bool asVariable)
{
    if (outLength != nullptr)
        *outLength = 0;
    if (field == nullptr)
        return 5;
    switch (field->GetType()) {
        case DBZq_Type_Boolean: return 6;
        case DBZq_Type_Byte:
        case DBZq_Type_Long:
        case DBZq_Type_SubTableKey: return 9;
        case DBZq_Type_Word: return 8;
        case DBZq_Type_Long8: return 25;
        case DBZq_Type_Real: return 1;
        case DBZq_Type_Float: return asVariable ? 1 : 35;
        case DBZq_Type_Time: return 4;
        case DBZq_Type_Duration: return 11;
        case DBZq_Type_Picture: return asVariable ? 10 : 3;
        case DBZq_Type_SubTable: return 7;
        case DBZq_Type_Blob: return 30;
        case DBZq_Type_Object: return 38;
        case DBZq_Type_String:
        case DBZq_Type_Text: {
            if (asVariable)
                return 33;
            if (field->GetType() == DBZq_Type_String && field->GetStorageKind() == DBZq_Type_UUID)
                return 0;
            const int32_t limit = field->GetLimitingLength();
            if (limit >= 1 && limit <= 255) {
                if (outLength != nullptr)
                    *outLength = int16_t(limit);
                return 0;
            }
            return 2;
        }
        default: return 5;
    }
}

void GetFieldKindName(uint8_t kind, qov::VString& ioName, qov::VLocalizationManager* localizer)
{
    int position = -1;
    switch (kind) {
        case 0: case 24: position = 0; break;
        case 2: case 33: position = 1; break;
        case 1: position = 2; break;
        case 8: position = 3; break;
        case 9: position = 4; break;
        case 4: position = 5; break;
        case 11: position = 6; break;
        case 6: position = 7; break;
        case 3: case 10: position = 8; break;
        case 7: position = 9; break;
        case 30: position = 10; break;
        case 35: position = 11; break;
        case 25: position = 12; break;
        case 38: position = 13; break;
        default: return;
    }
    if (localizer == nullptr && AppDatabase() != nullptr)
        localizer = AppDatabase()->GetLocalizer();
    if (localizer == nullptr)
        return;
    std::vector<qov::VString> names;
    if (!localizer->GetOrderedStringsOfGroup(qov::VString("FieldType"), names) || size_t(position) >= names.size())
        return;
    ioName = names[size_t(position)];
}
