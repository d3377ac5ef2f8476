// The engine's in-memory structure model: tables, fields, relations and indexes, read from and written to a description bag.
#pragma once

#include <memory>
#include <vector>

#include "platform/dbzq/DBZqTypes.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VUUID.h"

namespace dbzq {

using qov::sLONG;
using qov::sLONG8;

struct FieldDef {
    sLONG fNum = 0;
    qov::VString fName;
    qov::VUUID fUUID;
    sLONG fType = 0;
    sLONG fLimitingLength = 0;
    bool fUnique = false;
    bool fNeverNull = false;
    bool fNotNull = false;
    bool fAutoSequence = false;
    bool fStoreAsUUID = false;
    bool fIndexed = false;
    bool fIndexUnique = false;
    bool fDeleted = true;     // an unused number
    qov::VRefPtr<qov::VValueBag> fBag;   // the field's description as given, kept for writing back

    bool IsText() const { return fType == DBZq_Type_String || fType == DBZq_Type_Text; }
    // The value kind of the field's values (VK_…).
    qov::uWORD GetValueKind() const;
};

struct TableDef {
    sLONG fNum = 0;
    qov::VString fName;
    qov::VUUID fUUID;
    std::vector<FieldDef> fFields;   // position n − 1 holds field n
    bool fDeleted = true;
    qov::VRefPtr<qov::VValueBag> fBag;

    const FieldDef* GetField(sLONG inNum) const
    {
        return (inNum >= 1 && inNum <= sLONG(fFields.size()) && !fFields[inNum - 1].fDeleted) ? &fFields[inNum - 1]
                                                                                               : nullptr;
    }
    sLONG CountFields() const { return sLONG(fFields.size()); }
};

// The table's primary key as its description states it: one "primary_key" element per key field,
// in key order, naming the field by "field_uuid" (looked up first) or "field_name". outFields
// receives the field numbers, 0 for an element that names no field of the table. The key is valid
// when at least one element is given and every one names a distinct field that can hold a key
// (pictures, binary objects, subtables and objects cannot).
bool GetPrimaryKeyFields(const TableDef& inTable, std::vector<sLONG>& outFields);

struct RelationDef {
    sLONG fSourceTable = 0, fSourceField = 0, fDestTable = 0, fDestField = 0;
    qov::VString fNameNto1, fName1toN;
    qov::VUUID fUUID;
    bool fAutoNto1 = false, fAuto1toN = false;
    qov::VRefPtr<qov::VValueBag> fBag;
};

struct IndexDef {
    sLONG fTable = 0, fField = 0;
    bool fUnique = false;
    qov::VString fName;
    qov::VUUID fUUID;
    qov::VRefPtr<qov::VValueBag> fBag;
};

class VDBZqStructure {
public:
    VDBZqStructure();

    // Adds or updates from a description (root element "base"); nothing changes when it fails.
    qov::VError ApplyDescription(const qov::VValueBag& inBase);
    // The description, elements in the standard order.
    void WriteDescription(qov::VValueBag& outBase) const;

    const TableDef* GetTable(sLONG inNum) const
    {
        return (inNum >= 1 && inNum <= sLONG(fTables.size()) && !fTables[inNum - 1].fDeleted) ? &fTables[inNum - 1]
                                                                                               : nullptr;
    }
    TableDef* GetTableForWrite(sLONG inNum) { return const_cast<TableDef*>(GetTable(inNum)); }
    sLONG CountTables() const { return sLONG(fTables.size()); }
    sLONG FindTable(const qov::VString& inName) const;   // 0 when none
    sLONG FindField(const TableDef& inTable, const qov::VString& inName) const;

    const std::vector<RelationDef>& GetRelations() const { return fRelations; }
    const std::vector<IndexDef>& GetIndexes() const { return fIndexes; }

    qov::VError RenameTable(sLONG inNum, const qov::VString& inName);
    qov::VError AddField(sLONG inTable, const qov::VValueBag& inField, sLONG* outNum);
    qov::VError AddIndex(sLONG inTable, sLONG inField, bool inUnique);

    const qov::VUUID& GetUUID() const { return fUUID; }
    qov::VValueBag* GetBaseBag() const { return fBaseBag.Get(); }
    sLONG GetStamp() const { return fStamp; }

    static bool IsValidName(const qov::VString& inName);

private:
    qov::VError _ApplyTable(const qov::VValueBag& inTable);
    qov::VError _ApplyField(TableDef& ioTable, const qov::VValueBag& inField, sLONG* outNum);
    qov::VError _ResolveFieldRef(const qov::VValueBag* inRef, sLONG& outTable, sLONG& outField) const;
    qov::VError _ApplyRelation(const qov::VValueBag& inRelation);
    qov::VError _ApplyIndex(const qov::VValueBag& inIndex);
    void _MarkIndexed();

    std::vector<TableDef> fTables;
    std::vector<RelationDef> fRelations;
    std::vector<IndexDef> fIndexes;
    qov::VUUID fUUID;
    qov::VRefPtr<qov::VValueBag> fBaseBag;   // the root attributes and base_extra as given
    sLONG fStamp = 0;
};

}  // namespace dbzq
