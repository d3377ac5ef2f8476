// The structure model and its description bag.
#include "platform/dbzq/engine/VDBZqStructure.h"

#include <algorithm>

#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/values/VValueSingle.h"

namespace dbzq {

using namespace qov;

uWORD FieldDef::GetValueKind() const
{
    switch (fType) {
        case DBZq_Type_Boolean: return VK_BOOLEAN;
        case DBZq_Type_Word: return VK_WORD;
        case DBZq_Type_Byte:
        case DBZq_Type_Long:
        case DBZq_Type_SubTableKey:
        case DBZq_Type_SubTable: return VK_LONG;
        case DBZq_Type_Long8: return VK_LONG8;
        case DBZq_Type_Real: return VK_REAL;
        case DBZq_Type_Float: return VK_FLOAT;
        case DBZq_Type_Time: return VK_TIME;
        case DBZq_Type_Duration: return VK_DURATION;
        case DBZq_Type_String:
        case DBZq_Type_Text:
        case DBZq_Type_Object: return VK_STRING;   // objects are kept as their JSON text
        case DBZq_Type_Picture:
        case DBZq_Type_Blob: return VK_BLOB;       // pictures are kept as their encoded bytes
        default: return VK_EMPTY;
    }
}

static bool StructureIsKnownType(sLONG inType)
{
    switch (inType) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
        case 12: case 14: case 15: case 16: case 18: case 21: return true;
        default: return false;
    }
}

bool GetPrimaryKeyFields(const TableDef& inTable, std::vector<sLONG>& outFields)
{
    outFields.clear();
    const VBagArray* parts = inTable.fBag ? inTable.fBag->GetElements(DBZqBagKeys::primary_key) : nullptr;
    if (parts == nullptr || parts->GetCount() == 0)
        return false;
    bool valid = true;
    for (VIndex i = 1; i <= parts->GetCount(); ++i) {
        const VValueBag* part = parts->GetNth(i);
        sLONG num = 0;
        VString text;
        if (part->GetString(DBZqBagKeys::field_uuid, text) && !text.IsEmpty()) {
            VUUID uuid;
            uuid.FromString(text);
            for (const FieldDef& f : inTable.fFields)
                if (!f.fDeleted && !uuid.IsNullUUID() && f.fUUID.EqualToSameKind(uuid))
                    num = f.fNum;
        }
        if (num == 0 && part->GetString(DBZqBagKeys::field_name, text))
            for (const FieldDef& f : inTable.fFields)
                if (!f.fDeleted && f.fName.EqualToString(text, false))
                    num = f.fNum;
        const FieldDef* field = inTable.GetField(num);
        const bool keyable = field != nullptr && field->fType != DBZq_Type_Picture && field->fType != DBZq_Type_Blob &&
                             field->fType != DBZq_Type_SubTable && field->fType != DBZq_Type_Object;
        if (!keyable || std::find(outFields.begin(), outFields.end(), num) != outFields.end())
            valid = false;
        outFields.push_back(field != nullptr ? num : 0);
    }
    return valid;
}

VDBZqStructure::VDBZqStructure() : fUUID(true), fBaseBag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{}) {}

bool VDBZqStructure::IsValidName(const VString& inName)
{
    VIndex len = inName.GetLength();
    if (len == 0 || len > 255)
        return false;
    const UniChar* p = inName.GetCPointer();
    if (p[0] == ' ' || p[len - 1] == ' ' || (p[0] >= '0' && p[0] <= '9'))
        return false;
    for (VIndex i = 0; i < len; ++i) {
        UniChar c = p[i];
        // Brackets and the apostrophe delimit names in decorated names and code; control characters break files.
        if (c < 0x20 || c == 0x7F || c == '[' || c == ']' || c == '\'' || c == ':' || c == '"')
            return false;
    }
    return true;
}

sLONG VDBZqStructure::FindTable(const VString& inName) const
{
    for (const TableDef& t : fTables)
        if (!t.fDeleted && t.fName.EqualToString(inName, false))
            return t.fNum;
    return 0;
}

sLONG VDBZqStructure::FindField(const TableDef& inTable, const VString& inName) const
{
    for (const FieldDef& f : inTable.fFields)
        if (!f.fDeleted && f.fName.EqualToString(inName, false))
            return f.fNum;
    return 0;
}

VError VDBZqStructure::ApplyDescription(const VValueBag& inBase)
{
    // Work on a copy so that a description that fails half way changes nothing.
    VDBZqStructure saved = *this;
    saved.fBaseBag.Adopt(fBaseBag->Clone());
    VError err = VE_OK;
    VUUID uuid;
    if (DBZqBagKeys::uuid.Get(&inBase, uuid) && !uuid.IsNullUUID())
        fUUID = uuid;
    // Root attributes and base_extra are kept as given.
    for (VIndex i = 1; i <= inBase.GetAttributesCount(); ++i) {
        VString key;
        const VValueSingle* v = inBase.GetNthAttribute(i, &key);
        if (v)
            fBaseBag->SetAttribute(StPackedDictionaryKey(key), *v);
    }
    if (const VBagArray* extra = inBase.GetElements(DBZqBagKeys::base_extra)) {
        VBagArray* copy = extra->Clone();
        fBaseBag->SetElements(DBZqBagKeys::base_extra, copy);
        copy->Release();
    }
    if (const VBagArray* tables = inBase.GetElements(DBZqBagKeys::table))
        for (VIndex i = 1; i <= tables->GetCount() && err == VE_OK; ++i)
            err = _ApplyTable(*tables->GetNth(i));
    if (const VBagArray* relations = inBase.GetElements(DBZqBagKeys::relation))
        for (VIndex i = 1; i <= relations->GetCount() && err == VE_OK; ++i)
            err = _ApplyRelation(*relations->GetNth(i));
    if (const VBagArray* indexes = inBase.GetElements(DBZqBagKeys::index))
        for (VIndex i = 1; i <= indexes->GetCount() && err == VE_OK; ++i)
            err = _ApplyIndex(*indexes->GetNth(i));
    if (err != VE_OK) {
        *this = saved;
        return err;
    }
    _MarkIndexed();
    ++fStamp;
    return VE_OK;
}

VError VDBZqStructure::_ApplyTable(const VValueBag& inTable)
{
    VString name = DBZqBagKeys::name.Get(&inTable);
    sLONG num = DBZqBagKeys::id.Get(&inTable);
    if (!IsValidName(name))
        return vThrowError(VE_DBZQ_BAD_NAME, name);
    sLONG existing = FindTable(name);
    if (num <= 0)
        num = existing ? existing : sLONG(fTables.size()) + 1;
    else if (existing != 0 && existing != num)
        return vThrowError(VE_DBZQ_NAME_ALREADY_USED, name);
    if (num > 32767)
        return vThrowError(VE_DBZQ_BAD_STRUCTURE_DESCRIPTION, name);
    if (sLONG(fTables.size()) < num)
        fTables.resize(size_t(num));
    TableDef& table = fTables[size_t(num - 1)];
    bool isNew = table.fDeleted;
    table.fNum = num;
    table.fName = name;
    table.fDeleted = false;
    VUUID uuid;
    if (DBZqBagKeys::uuid.Get(&inTable, uuid) && !uuid.IsNullUUID())
        table.fUUID = uuid;
    else if (isNew)
        table.fUUID.Regenerate();
    // Keep the description without its fields; fields keep their own bags.
    VValueBag* bag = inTable.Clone();
    bag->RemoveElements(DBZqBagKeys::field);
    table.fBag.Adopt(bag);
    VError err = VE_OK;
    if (const VBagArray* fields = inTable.GetElements(DBZqBagKeys::field))
        for (VIndex i = 1; i <= fields->GetCount() && err == VE_OK; ++i)
            err = _ApplyField(table, *fields->GetNth(i), nullptr);
    return err;
}

VError VDBZqStructure::_ApplyField(TableDef& ioTable, const VValueBag& inField, sLONG* outNum)
{
    VString name = DBZqBagKeys::name.Get(&inField);
    if (!IsValidName(name))
        return vThrowError(VE_DBZQ_BAD_NAME, name);
    sLONG type = 0;
    if (const VValueSingle* t = inField.GetAttribute(DBZqBagKeys::type))
        type = t->GetLong();
    if (!StructureIsKnownType(type))
        return vThrowError(VE_DBZQ_BAD_STRUCTURE_DESCRIPTION, name);
    sLONG num = DBZqBagKeys::id.Get(&inField);
    sLONG existing = FindField(ioTable, name);
    if (num <= 0)
        num = existing ? existing : sLONG(ioTable.fFields.size()) + 1;
    else if (existing != 0 && existing != num)
        return vThrowError(VE_DBZQ_NAME_ALREADY_USED, name);
    if (num > 32767)
        return vThrowError(VE_DBZQ_BAD_STRUCTURE_DESCRIPTION, name);
    if (sLONG(ioTable.fFields.size()) < num)
        ioTable.fFields.resize(size_t(num));
    FieldDef& field = ioTable.fFields[size_t(num - 1)];
    bool isNew = field.fDeleted;
    if (!isNew && field.fType != type)
        return vThrowError(VE_DBZQ_BAD_STRUCTURE_DESCRIPTION, name);   // changing a stored kind is not supported
    field.fNum = num;
    field.fName = name;
    field.fType = type;
    field.fDeleted = false;
    field.fLimitingLength = DBZqBagKeys::limiting_length.Get(&inField);
    field.fUnique = DBZqBagKeys::unique.Get(&inField);
    field.fNeverNull = DBZqBagKeys::never_null.Get(&inField);
    field.fNotNull = DBZqBagKeys::not_null.Get(&inField);
    field.fAutoSequence = DBZqBagKeys::autosequence.Get(&inField);
    field.fStoreAsUUID = DBZqBagKeys::store_as_UUID.Get(&inField) && type == DBZq_Type_String;
    VUUID uuid;
    if (DBZqBagKeys::uuid.Get(&inField, uuid) && !uuid.IsNullUUID())
        field.fUUID = uuid;
    else if (isNew)
        field.fUUID.Regenerate();
    field.fBag.Adopt(inField.Clone());
    if (outNum)
        *outNum = num;
    return VE_OK;
}

VError VDBZqStructure::_ResolveFieldRef(const VValueBag* inRef, sLONG& outTable, sLONG& outField) const
{
    // <field_ref name="Field"><table_ref name="Table"/></field_ref>
    const VValueBag* fieldRef = inRef ? inRef->GetUniqueElement(DBZqBagKeys::field_ref) : nullptr;
    const VValueBag* tableRef = fieldRef ? fieldRef->GetUniqueElement(DBZqBagKeys::table_ref) : nullptr;
    if (fieldRef == nullptr || tableRef == nullptr)
        return vThrowError(VE_DBZQ_BAD_STRUCTURE_DESCRIPTION);
    VString tableName = DBZqBagKeys::name.Get(tableRef);
    VString fieldName = DBZqBagKeys::name.Get(fieldRef);
    outTable = FindTable(tableName);
    if (outTable == 0)
        return vThrowError(VE_DBZQ_UNKNOWN_TABLE, tableName);
    outField = FindField(*GetTable(outTable), fieldName);
    if (outField == 0)
        return vThrowError(VE_DBZQ_UNKNOWN_FIELD, fieldName);
    return VE_OK;
}

VError VDBZqStructure::_ApplyRelation(const VValueBag& inRelation)
{
    RelationDef rel;
    const VBagArray* ends = inRelation.GetElements(DBZqBagKeys::related_field);
    if (ends == nullptr || ends->GetCount() != 2)
        return vThrowError(VE_DBZQ_BAD_STRUCTURE_DESCRIPTION);
    for (VIndex i = 1; i <= 2; ++i) {
        const VValueBag* end = ends->GetNth(i);
        VString kind;
        end->GetString(DBZqBagKeys::kind, kind);
        sLONG t = 0, f = 0;
        if (VError err = _ResolveFieldRef(end, t, f); err != VE_OK)
            return err;
        bool isSource = kind.EqualToUSASCIICString("source") || (kind.IsEmpty() && i == 1);
        (isSource ? rel.fSourceTable : rel.fDestTable) = t;
        (isSource ? rel.fSourceField : rel.fDestField) = f;
    }
    if (rel.fSourceTable == 0 || rel.fDestTable == 0)
        return vThrowError(VE_DBZQ_BAD_STRUCTURE_DESCRIPTION);
    rel.fNameNto1 = DBZqBagKeys::name_Nto1.Get(&inRelation);
    rel.fName1toN = DBZqBagKeys::name_1toN.Get(&inRelation);
    rel.fAutoNto1 = DBZqBagKeys::auto_load_Nto1.Get(&inRelation);
    rel.fAuto1toN = DBZqBagKeys::auto_load_1toN.Get(&inRelation);
    VUUID uuid;
    if (DBZqBagKeys::uuid.Get(&inRelation, uuid) && !uuid.IsNullUUID())
        rel.fUUID = uuid;
    else
        rel.fUUID.Regenerate();
    rel.fBag.Adopt(inRelation.Clone());
    for (RelationDef& other : fRelations)
        if (other.fUUID.EqualToSameKind(rel.fUUID) || (other.fSourceTable == rel.fSourceTable &&
                                                        other.fSourceField == rel.fSourceField &&
                                                        other.fDestTable == rel.fDestTable &&
                                                        other.fDestField == rel.fDestField)) {
            other = rel;
            return VE_OK;
        }
    fRelations.push_back(std::move(rel));
    return VE_OK;
}

VError VDBZqStructure::_ApplyIndex(const VValueBag& inIndex)
{
    IndexDef index;
    const VValueBag* ref = &inIndex;
    if (VError err = _ResolveFieldRef(ref, index.fTable, index.fField); err != VE_OK)
        return err;
    index.fUnique = DBZqBagKeys::unique_keys.Get(&inIndex);
    index.fName = DBZqBagKeys::name.Get(&inIndex);
    VUUID uuid;
    if (DBZqBagKeys::uuid.Get(&inIndex, uuid) && !uuid.IsNullUUID())
        index.fUUID = uuid;
    else
        index.fUUID.Regenerate();
    index.fBag.Adopt(inIndex.Clone());
    for (IndexDef& other : fIndexes)
        if (other.fTable == index.fTable && other.fField == index.fField) {
            other = index;
            return VE_OK;
        }
    fIndexes.push_back(std::move(index));
    return VE_OK;
}

void VDBZqStructure::_MarkIndexed()
{
    for (TableDef& t : fTables)
        for (FieldDef& f : t.fFields) {
            f.fIndexed = f.fUnique;   // a unique field is checked through an index
            f.fIndexUnique = f.fUnique;
        }
    for (const IndexDef& i : fIndexes)
        if (TableDef* t = GetTableForWrite(i.fTable))
            if (i.fField >= 1 && i.fField <= t->CountFields()) {
                t->fFields[size_t(i.fField - 1)].fIndexed = true;
                t->fFields[size_t(i.fField - 1)].fIndexUnique |= i.fUnique;
            }
}

VError VDBZqStructure::RenameTable(sLONG inNum, const VString& inName)
{
    TableDef* t = GetTableForWrite(inNum);
    if (t == nullptr)
        return vThrowError(VE_DBZQ_UNKNOWN_TABLE);
    if (!IsValidName(inName))
        return vThrowError(VE_DBZQ_BAD_NAME, inName);
    sLONG other = FindTable(inName);
    if (other != 0 && other != inNum)
        return vThrowError(VE_DBZQ_NAME_ALREADY_USED, inName);
    t->fName = inName;
    DBZqBagKeys::name.Set(t->fBag.Get(), inName);
    ++fStamp;
    return VE_OK;
}

VError VDBZqStructure::AddField(sLONG inTable, const VValueBag& inField, sLONG* outNum)
{
    TableDef* t = GetTableForWrite(inTable);
    if (t == nullptr)
        return vThrowError(VE_DBZQ_UNKNOWN_TABLE);
    TableDef saved = *t;
    VError err = _ApplyField(*t, inField, outNum);
    if (err != VE_OK)
        *t = saved;
    else {
        _MarkIndexed();
        ++fStamp;
    }
    return err;
}

VError VDBZqStructure::AddIndex(sLONG inTable, sLONG inField, bool inUnique)
{
    const TableDef* t = GetTable(inTable);
    const FieldDef* f = t ? t->GetField(inField) : nullptr;
    if (f == nullptr)
        return vThrowError(VE_DBZQ_UNKNOWN_FIELD);
    VValueBag* bag = new VValueBag;
    DBZqBagKeys::unique_keys.Set(bag, inUnique);
    VValueBag* fieldRef = new VValueBag;
    DBZqBagKeys::name.Set(fieldRef, f->fName);
    VValueBag* tableRef = new VValueBag;
    DBZqBagKeys::name.Set(tableRef, t->fName);
    fieldRef->AddElement(DBZqBagKeys::table_ref, tableRef);
    bag->AddElement(DBZqBagKeys::field_ref, fieldRef);
    tableRef->Release();
    fieldRef->Release();
    VError err = _ApplyIndex(*bag);
    bag->Release();
    if (err == VE_OK) {
        _MarkIndexed();
        ++fStamp;
    }
    return err;
}

// Names in field references follow renamings: they are written from the model.
static void StructureWriteFieldRef(const VDBZqStructure& inStructure, VValueBag* ioHolder, sLONG inTable, sLONG inField)
{
    const TableDef* table = inStructure.GetTable(inTable);
    const FieldDef* field = table ? table->GetField(inField) : nullptr;
    if (field == nullptr)
        return;
    VValueBag* fieldRef = ioHolder->GetUniqueElement(DBZqBagKeys::field_ref);
    if (fieldRef == nullptr) {
        fieldRef = new VValueBag;
        ioHolder->ReplaceElement(DBZqBagKeys::field_ref, fieldRef);
        fieldRef->Release();
    }
    DBZqBagKeys::name.Set(fieldRef, field->fName);
    VValueBag* tableRef = fieldRef->GetUniqueElement(DBZqBagKeys::table_ref);
    if (tableRef == nullptr) {
        tableRef = new VValueBag;
        fieldRef->ReplaceElement(DBZqBagKeys::table_ref, tableRef);
        tableRef->Release();
    }
    DBZqBagKeys::name.Set(tableRef, table->fName);
}

void VDBZqStructure::WriteDescription(VValueBag& outBase) const
{
    outBase.Destroy();
    for (VIndex i = 1; i <= fBaseBag->GetAttributesCount(); ++i) {
        VString key;
        const VValueSingle* v = fBaseBag->GetNthAttribute(i, &key);
        if (v)
            outBase.SetAttribute(StPackedDictionaryKey(key), *v);
    }
    if (!outBase.AttributeExists(DBZqBagKeys::uuid))
        DBZqBagKeys::uuid.Set(outBase, fUUID);
    for (const TableDef& t : fTables) {
        if (t.fDeleted)
            continue;
        VValueBag* tableBag = t.fBag ? t.fBag->Clone() : new VValueBag;
        DBZqBagKeys::name.Set(tableBag, t.fName);
        DBZqBagKeys::id.Set(tableBag, t.fNum);
        DBZqBagKeys::uuid.Set(tableBag, t.fUUID);
        // Fields go first among the table's elements; the sort below puts table_extra after them.
        for (const FieldDef& f : t.fFields) {
            if (f.fDeleted)
                continue;
            VValueBag* fieldBag = f.fBag ? f.fBag->Clone() : new VValueBag;
            DBZqBagKeys::name.Set(fieldBag, f.fName);
            DBZqBagKeys::id.Set(fieldBag, f.fNum);
            VLong type(f.fType);
            fieldBag->SetAttribute(DBZqBagKeys::type, type);
            DBZqBagKeys::uuid.Set(fieldBag, f.fUUID);
            DBZqBagKeys::limiting_length.Set(fieldBag, f.fLimitingLength);
            DBZqBagKeys::unique.Set(fieldBag, f.fUnique);
            DBZqBagKeys::never_null.Set(fieldBag, f.fNeverNull);
            DBZqBagKeys::not_null.Set(fieldBag, f.fNotNull);
            DBZqBagKeys::autosequence.Set(fieldBag, f.fAutoSequence);
            DBZqBagKeys::store_as_UUID.Set(fieldBag, f.fStoreAsUUID);
            tableBag->AddElement(DBZqBagKeys::field, fieldBag);
            fieldBag->Release();
        }
        outBase.AddElement(DBZqBagKeys::table, tableBag);
        tableBag->Release();
    }
    for (const RelationDef& r : fRelations) {
        VValueBag* bag = r.fBag ? r.fBag->Clone() : new VValueBag;
        DBZqBagKeys::uuid.Set(bag, r.fUUID);
        DBZqBagKeys::auto_load_Nto1.Set(bag, r.fAutoNto1);
        DBZqBagKeys::auto_load_1toN.Set(bag, r.fAuto1toN);
        if (VBagArray* ends = bag->GetElements(DBZqBagKeys::related_field))
            for (VIndex k = 1; k <= ends->GetCount(); ++k) {
                VString kind;
                ends->GetNth(k)->GetString(DBZqBagKeys::kind, kind);
                bool isSource = kind.EqualToUSASCIICString("source") || (kind.IsEmpty() && k == 1);
                StructureWriteFieldRef(*this, ends->GetNth(k), isSource ? r.fSourceTable : r.fDestTable,
                                       isSource ? r.fSourceField : r.fDestField);
            }
        outBase.AddElement(DBZqBagKeys::relation, bag);
        bag->Release();
    }
    for (const IndexDef& i : fIndexes) {
        VValueBag* bag = i.fBag ? i.fBag->Clone() : new VValueBag;
        DBZqBagKeys::uuid.Set(bag, i.fUUID);
        StructureWriteFieldRef(*this, bag, i.fTable, i.fField);
        outBase.AddElement(DBZqBagKeys::index, bag);
        bag->Release();
    }
    if (const VBagArray* extra = fBaseBag->GetElements(DBZqBagKeys::base_extra)) {
        VBagArray* copy = extra->Clone();
        outBase.SetElements(DBZqBagKeys::base_extra, copy);
        copy->Release();
    }
    outBase.SortElements(DBZqBagKeys::base, DBZqBagKeys::ordering);
}

}  // namespace dbzq
