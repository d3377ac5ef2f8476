// Tables and fields by number and by name, bracketed names, and engine field types as language kinds.
#pragma once

#include <cstdint>
#include <vector>

#include "dbbinding/structure/Forward.h"
#include "platform/dbzq/Forward.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VString;
class VLocalizationManager;
}  // namespace qov
struct champoper;

// Unless a database is passed, these work on the application database; without one they answer 0,
// null or false.

int16_t GetFirstTableNo();
int16_t GetLastTableNo();
int16_t GetLastTableNo(VZqDatabase* database);
// The smallest existing table number above n (deleted tables skipped), 0 when none.
int16_t GetNextTableNo(int16_t n);
int16_t GetNextTableNo(VZqDatabase* database, int16_t n);
int16_t GetTableNo(const VDBZqTableProxy* table);
int16_t GetMasterTable(const VDBZqTableProxy* table);
VZqDatabase* GetTableDatabase(const VDBZqTableProxy* table);
bool IsTableLeaveTagOnDelete(int16_t table);
bool IsTableVisibleToUser(const VDBZqTableProxy* table, bool checkFields);

VDBZqTableProxy* GetCritHandle(int16_t table);
VDBZqTableProxy* GetCritHandle(VZqDatabase* database, int16_t table);
// Field 0 or a null table: the table itself; otherwise the subtable proxy of that field.
VDBZqTableProxy* GetCritHandle(VDBZqTableProxy* table, int16_t field);
// A field or table token: its table (defaultTable for table number 0) and field; a one-level
// subfield path leads into the subtable. False for deeper paths and unresolved tokens.
bool GetCritHandle(const champoper& token, VDBZqTableProxy* defaultTable, VDBZqTableProxy** outTable,
                   int16_t* outField);
VDBZqTableProxy* GetMasterCritHandle(VDBZqTableProxy* table, int16_t* outField);

// Walks the tables of a database: current number 0 when finished.
class VTableIterator : public qov::VObject {
public:
    explicit VTableIterator(VZqDatabase* database = nullptr);
    int16_t GetCurrent() const { return fCurrent; }
    int16_t Next();

private:
    VZqDatabase* fDatabase;
    int16_t fCurrent;
};

// Walks the existing fields of a table, taken once at construction.
class VFieldIterator : public qov::VObject {
public:
    explicit VFieldIterator(VDBZqTableProxy* table);
    int16_t GetCurrent() const { return fCurrent; }
    int16_t Next();

private:
    VDBZqTableProxy* fTable;
    int16_t fCurrent = 0;
    std::vector<int16_t> fFields;
    size_t fCursor = 0;
};

// Name look-ups with the like-equality (wildcards honoured, diacritics not significant): the
// lowest matching table number, the highest matching field number.
int16_t FindTableNoByName(const qov::VString& name);
int16_t FindTableNoByName(VZqDatabase* database, const qov::VString& name);
int16_t FindFieldNoByName(const VDBZqTableProxy* table, const qov::VString& name);
int16_t GetFirstVisibleFieldNo(const VDBZqTableProxy* table);
qov::VError SetTableName(VDBZqTableProxy* table, const qov::VString& name, VZqDatabase* database,
                         CDBZqBaseContext* context);
// "[Table]", "[Parent]SubtableField" for a subtable proxy, "[]" for none.
void GetDecoratedTableName(const VDBZqTableProxy* table, qov::VString& outName);
// "[Table]Field", "[Parent]SubtableField'Field" in a subtable.
void GetDecoratedFieldName(const VDBZqTableProxy* table, int16_t field, qov::VString& outName);
bool IsGoodTableName(const qov::VString& name, bool showAlert, VDBZqTableProxy* table);

// The language kind of an engine field (5 for none), with an alpha field's length in outLength.
uint8_t GetFieldKind(const CDBZqField* field, int16_t* outLength, bool asVariable);
// The name of a kind from the localised group "FieldType"; the name is left as it is for other
// kinds or when the group is missing or too short.
void GetFieldKindName(uint8_t kind, qov::VString& ioName, qov::VLocalizationManager* localizer = nullptr);
