// Pointer values of the language (kind 40) and the 42-byte legacy pointer record (kinds 20, 23).
//
// A pointer addresses a variable (scope, name, up to two element indexes, and for a local variable
// the stack frame it lives in), a table, or a field with its path through legacy subtables.
// Pointers are immutable once made and shared by reference; the JSON side lets a JSON object wrap
// one, so pointers can stand inside objects and collections.
//
// Legacy record layout (pointeurrec, 42 bytes, native byte order in memory):
//   0  1  kind: 1 variable, 0 field or table
//   1  1  scope (variable: 0 local, 1 process, 2 inter-process)
//   2 32  variable: name, a length byte then at most 31 bytes in the legacy code page
//         field: field number (16-bit) at 2, table (16-bit) at 4, path length (16-bit) at 6,
//         five path entries (16-bit) at 8 to 17
//  34  4  variable: element index (signed), -1 for none
//  38  4  variable: stack frame stamp (unsigned), 0 for none
//
// Binary form of a field or table pointer in a JSON buffer, under the signature 'Zptr',
// little-endian: a 64-bit byte count (6), then a 16-bit 0, the table number and the field number
// (16-bit each). The subtable path is not carried; variable pointers are written as null.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/json/IJSONObject.h"
#include "platform/fundo/strings/VString.h"

class VDBLanguageContext;
class VZqPointer;
struct champoper;

#pragma pack(push, 1)
struct pointeurrec {
    uint8_t kind;
    uint8_t scope;
    union {
        uint8_t name[32];
        struct {
            int16_t field;
            int16_t table;
            int16_t pathLength;
            int16_t path[5];
        } fieldPart;
    };
    int32_t index;
    uint32_t frame;
};
#pragma pack(pop)
static_assert(sizeof(pointeurrec) == 42, "the legacy pointer record is 42 bytes");

// What pointers need of the database structure: table and field names and legacy subtables. The
// database binding installs it; without one, tables and fields have no names and no subtables.
class IZqPointerStructure {
public:
    virtual ~IZqPointerStructure() = default;
    virtual bool TableExists(int16_t table) = 0;
    // A stamp that changes whenever a table is added or deleted and that no other structure of the
    // process ever gives; 0 for a structure that keeps none (nothing is then kept of its answers).
    virtual uint32_t GetTablesStamp() { return 0; }
    virtual bool GetTableName(int16_t table, qov::VString& outName) = 0;
    virtual bool GetFieldName(int16_t table, int16_t field, qov::VString& outName) = 0;
    // The table number of the subtable that a subtable field holds, 0 for another field.
    virtual int16_t GetSubtableOfField(int16_t table, int16_t field) = 0;
    // Look-ups by name (0 when none) and sizes, for field references in method text.
    virtual int16_t FindTableByName(const qov::VString& name) { return 0; }
    virtual int16_t FindFieldByName(int16_t table, const qov::VString& name) { return 0; }
    virtual int16_t GetFieldCount(int16_t table) { return 0; }
    virtual int16_t GetLastTable() { return 0; }
    // Whether the table is a legacy subtable (the table a subtable field holds). By default found
    // by going over the subtable fields of every table; a structure that knows answers at once.
    virtual bool IsSubtable(int16_t table);
};

// The reference of a field of a legacy subtable: the first table of the structure (in table order)
// whose subtable fields lead to the subtable, the first subtable field on the way, and the path:
// the further subtable fields, then the field. False for a table no subtable field leads to (an
// ordinary table), or without a structure.
bool FindSubtableFieldPath(int16_t subtable, int16_t field, int16_t& outTable, int16_t& outField, int16_t outPath[5],
                           int16_t& outPathLength);

// The table and field a reference designates: from the table's field down the subtable path,
// each path entry a field of the subtable reached so far. False when a step is not a subtable
// field (without a structure, only an empty path resolves).
bool ResolveSubtableFieldPath(int16_t table, int16_t field, const int16_t* path, int16_t pathLength,
                              int16_t& outTable, int16_t& outField);

// A variable pointer from a name written as in code: "$" local, "<>" or the lozenge inter-process,
// else process; then the name up to "{" and optional decimal digits between "{" and "}". 0 (no
// pointer for an empty name) or 77 when "}" is missing.
int16_t stringtoptr(VDBLanguageContext* context, const qov::VString& text, VZqPointer*& outPointer);

// A null legacy record: kind 0, table, field and the following word 0.
pointeurrec& GetNullPointer(pointeurrec& record);
// Whether a record designates nothing (a variable with an empty name, or table and field 0).
bool IsPointerNull(const pointeurrec& record);

class VZqPointer : public qov::VObject, public qov::IJSONObject {
public:
    // The empty field pointer (table 0); the creators below make real pointers.
    VZqPointer();

    static constexpr qov::OsType sSignature = qov::OsType('Z') << 24 | qov::OsType('p') << 16 |
                                              qov::OsType('t') << 8 | qov::OsType('r');

    static void SetStructure(IZqPointerStructure* structure);
    static IZqPointerStructure* GetStructure();

    // --- Creators: a new object with one reference, or null.
    static VZqPointer* CreateFromLegacy(const pointeurrec& record);
    static VZqPointer* CreateVariablePointer(uint8_t scope, const uint8_t* name, int32_t first, int32_t second,
                                             VDBLanguageContext* context);
    static VZqPointer* CreateVariablePointer(uint8_t scope, const qov::VString& name, int32_t first, int32_t second,
                                             VDBLanguageContext* context);
    static VZqPointer* CreateVariablePointerWithStackFrame(uint8_t scope, const uint8_t* name, int32_t first,
                                                           int32_t second, uint32_t frame);
    // The two creators from tokens and text are built with the syntax (VZqPointerTokens.cpp).
    // From a token of an argument record or of tokenised code: a variable token (kinds 9, 26 and
    // 35, with the name at 2; a local one is bound to the context's current frame), the variable
    // token of kind 42 (scope at 2, first index at 4, second at 8, frame at 12, name at 16) or a
    // field token (kind 3, null for table 0). Null for any other token or an empty name.
    static VZqPointer* CreateFromToken(const champoper& token, VDBLanguageContext* context = nullptr);
    // From a variable's name in text, tokenised: the first token must be a variable, optionally
    // with constant element indexes in braces. Null with error 0 for an empty text, 77 for
    // anything else, -108 when the text cannot be tokenised.
    static VZqPointer* CreateFromString(VDBLanguageContext* context, const qov::VString& text, int16_t& outError);
    // A field of a legacy subtable is reached from its root table through its path.
    static VZqPointer* CreateTablePointer(int16_t table);
    static VZqPointer* CreateFieldPointer(int16_t table, int16_t field);
    // Without a first index, element n; with a first index only, element (first, n); else null.
    VZqPointer* CreateElementPointer(int32_t n) const;
    // The pointer to the whole variable (this one retained when it already is).
    VZqPointer* RetainBasePointer() const;

    // --- Reading
    bool IsVariablePointer() const { return fKind == 1; }
    uint8_t GetScope() const { return fScope; }
    int32_t GetFirstIndex() const { return fFirst; }
    int32_t GetSecondIndex() const { return fSecond; }
    uint32_t GetStackFrame() const { return fFrame; }
    const uint8_t* GetRawName() const { return fName; }
    int16_t GetTable() const { return fTable; }
    int16_t GetField() const { return fField; }
    int16_t GetPathLength() const { return fPathLength; }
    const int16_t* GetPath() const { return fPath; }

    void GetLegacyPointer(pointeurrec& outRecord) const;
    // The usable name of the variable (at most 255 bytes); false for a field pointer or a coded
    // name that cannot be resolved, with empty name, scope 1, indexes -1 and frame 0.
    bool ResolveVariablePointer(VDBLanguageContext* context, uint8_t& outScope, uint8_t* outName,
                                int32_t& outFirst, int32_t& outSecond, uint32_t& outFrame) const;
    // The raw name cut to size - 1 bytes; false for a field pointer.
    bool ResolveVariablePointer(uint8_t& outScope, uint8_t* outName, int32_t size, int32_t& outFirst,
                                int32_t& outSecond, uint32_t& outFrame) const;
    // The table and field, following the subtable path; false when no table results.
    bool ResolveFieldPointer(int16_t& outTable, int16_t& outField) const;

    void ToString(VDBLanguageContext* context, qov::VString& outText, bool withArrow) const;
    // "Nil" for no pointer; otherwise with the arrow.
    static void ToString(const VZqPointer* pointer, VDBLanguageContext* context, qov::VString& outText);
    static bool Equal(VDBLanguageContext* context, const VZqPointer* a, const VZqPointer* b);

    // --- JSON side
    // A new JSON object wrapping a new pointer made from the record (null for a null record).
    static qov::VJSONObject* CreateJSONObject(const pointeurrec& record);
    // A new JSON object wrapping this pointer (retained by the object).
    qov::VJSONObject* CreateJSONObject() const;
    static VZqPointer* CastJSONObject(const qov::VJSONObject* object);
    // Reader of the 'Zptr' binary form; registered once by RegisterBufferReader.
    static qov::IJSONObject* CreateIJSONObject(qov::OsType signature, const void* data, qov::VSize size,
                                               qov::VError& outError);
    static void RegisterBufferReader();

    qov::sLONG IJSON_GetProperty(const qov::VJSONObject* object, const qov::VString& name,
                                 qov::VJSONValue& outValue) const override;
    qov::sLONG IJSON_SetProperty(qov::VJSONObject* object, const qov::VString& name,
                                 const qov::VJSONValue& value) override;
    qov::sLONG IJSON_RemoveProperty(qov::VJSONObject* object, const qov::VString& name) override;
    qov::sLONG IJSON_Clear(qov::VJSONObject* object) override;
    bool IJSON_IsEmpty(const qov::VJSONObject* object) const override;
    qov::sLONG IJSON_Stringify(const qov::VJSONObject* object, qov::VJSONWriter& writer, qov::VString& outText,
                               qov::VError& outError) const override;
    qov::sLONG IJSON_Clone(const qov::VJSONObject* object, qov::VJSONCloner& cloner, qov::VJSONValue& outValue,
                           qov::VError& outError) const override;
    qov::OsType IJSON_GetBinarySignature() const override;
    void IJSON_GetValueToWriteToBuffer(qov::VJSONValue& ioValue) const override;
    qov::sLONG IJSON_WriteToBuffer(qov::VMemoryBuffer& ioBuffer, qov::VError& outError) const override;

protected:
    ~VZqPointer() override = default;

private:
    static bool _IsCodedName(const uint8_t* name) { return name[0] >= 5 && name[1] <= 7; }

    uint8_t fKind = 0;
    uint8_t fScope = 0;
    int32_t fFirst = -1;
    int32_t fSecond = -1;
    uint32_t fFrame = 0;
    uint8_t fName[256] = {0};
    int16_t fTable = 0;
    int16_t fField = 0;
    int16_t fPathLength = 0;
    int16_t fPath[5] = {0, 0, 0, 0, 0};
};
