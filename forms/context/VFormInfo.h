// What the rest of the program knows of a form: its entry in a form list (the table's, or the
// project's), and the name users see for it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VZqDatabase;
class VDBZqTableProxy;

class VFormInfo : public qov::VObject, public qov::IRefCountable {
public:
    // The form of a list entry: its table (0 for a project form), the list's resource id and the
    // entry's bytes as the list stores them (its name, id and method id read from them).
    VFormInfo(int16_t inTable, qov::sLONG inListID, const qov::VString& inName, qov::sLONG inID, qov::sLONG inMethodID,
              const std::vector<uint8_t>& inRecord)
        : fTable(inTable), fListID(inListID), fName(inName), fID(inID), fMethodID(inMethodID), fRecord(inRecord)
    {
    }

    int16_t GetTableNumber() const { return fTable; }
    qov::sLONG GetFormListID() const { return fListID; }
    const qov::VString& GetName() const { return fName; }
    qov::sLONG GetFormID() const { return fID; }
    // 0 when the form has no form method.
    qov::sLONG GetMethodID() const { return fMethodID; }
    // The form's whole entry as its list stores it, settings the program does not read included.
    const std::vector<uint8_t>& GetLegacyRecord() const { return fRecord; }

    // The name users see for a form: "[Table].Form" for a table form, the form name alone for a
    // project form; a form of a component adds " (Component)".
    static void GetDecoratedName(VZqDatabase* database, VDBZqTableProxy* table, const qov::VString& name,
                                 qov::VString& outName);

private:
    int16_t fTable;
    qov::sLONG fListID;
    qov::VString fName;
    qov::sLONG fID;
    qov::sLONG fMethodID;
    std::vector<uint8_t> fRecord;
};
