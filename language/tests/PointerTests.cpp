// Pointer values: creation, text form, legacy records, equality and the JSON side.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/VZqMemberFunction.h"
#include "language/syntax/Formula.h"
#include "language/syntax/FormulaUtilities.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONBinary.h"
#include "platform/fundo/json/VJSONCloner.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"

namespace {

std::string Raw(const std::string& name)
{
    return std::string(1, char(name.size())) + name;
}

const uint8_t* Bytes(const std::string& raw) { return reinterpret_cast<const uint8_t*>(raw.data()); }

// A structure with [People]: 1 Name, 2 Children (a subtable, table 5: 1 First).
class PointerTestStructure : public IZqPointerStructure {
public:
    bool TableExists(int16_t table) override { return table == 1 || table == 5; }
    bool GetTableName(int16_t table, qov::VString& outName) override
    {
        outName = table == 1 ? "People" : "Children";
        return TableExists(table);
    }
    bool GetFieldName(int16_t table, int16_t field, qov::VString& outName) override
    {
        static const std::map<std::pair<int, int>, const char*> names = {
            {{1, 1}, "Name"}, {{1, 2}, "Children"}, {{5, 1}, "First"}};
        auto it = names.find({table, field});
        outName = it != names.end() ? it->second : "";
        return it != names.end();
    }
    int16_t GetSubtableOfField(int16_t table, int16_t field) override { return table == 1 && field == 2 ? 5 : 0; }
};

struct StPointer {
    VZqPointer* p;
    explicit StPointer(VZqPointer* pointer) : p(pointer) {}
    ~StPointer() { qov::ReleaseRefCountable(&p); }
    StPointer(const StPointer&) = delete;
    StPointer& operator=(const StPointer&) = delete;
};

std::string Text(const VZqPointer* pointer)
{
    qov::VString text;
    VZqPointer::ToString(pointer, nullptr, text);
    return text.ToUTF8();
}

}  // namespace

TEST(Pointer, TextForms)
{
    PointerTestStructure structure;
    VZqPointer::SetStructure(&structure);
    const std::string name = Raw("name");
    struct Case {
        VZqPointer* pointer;
        const char* text;
    };
    const Case cases[] = {
        {VZqPointer::CreateVariablePointerWithStackFrame(1, Bytes(name), 3, -1, 0), "->name{3}"},
        {VZqPointer::CreateVariablePointerWithStackFrame(0, Bytes(name), 2, 5, 7), "->$name{2}{5}"},
        {VZqPointer::CreateVariablePointerWithStackFrame(2, Bytes(name), -1, -1, 0), "-><>name"},
        {VZqPointer::CreateFieldPointer(1, 1), "->[People]Name"},
        {VZqPointer::CreateTablePointer(1), "->[People]"},
        {nullptr, "Nil"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(c.pointer), c.text);
        qov::ReleaseRefCountable(const_cast<VZqPointer**>(&c.pointer));
    }
    // A subtable path and a table 0 come from legacy records.
    pointeurrec record;
    GetNullPointer(record);
    record.fieldPart.table = 1;
    record.fieldPart.field = 2;
    record.fieldPart.pathLength = 1;
    record.fieldPart.path[0] = 1;
    StPointer path(VZqPointer::CreateFromLegacy(record));
    EXPECT_EQ(Text(path.p), "->[People]Children'First");
    int16_t table = 0;
    int16_t field = 0;
    ASSERT_TRUE(path.p->ResolveFieldPointer(table, field));
    EXPECT_EQ(table, 5);
    EXPECT_EQ(field, 1);

    StPointer empty(new VZqPointer());
    EXPECT_EQ(Text(empty.p), "->[]");
    // No pointer without a table, nor for a table the structure lacks.
    EXPECT_EQ(VZqPointer::CreateTablePointer(0), nullptr);
    EXPECT_EQ(VZqPointer::CreateFieldPointer(9, 1), nullptr);
    VZqPointer::SetStructure(nullptr);
}

TEST(Pointer, LegacyRecords)
{
    const std::string shortName = Raw("abc");
    StPointer p(VZqPointer::CreateVariablePointerWithStackFrame(0, Bytes(shortName), 4, 9, 77));
    pointeurrec record;
    p.p->GetLegacyPointer(record);
    EXPECT_EQ(record.kind, 1);
    EXPECT_EQ(record.scope, 0);
    EXPECT_EQ(int32_t(record.index), 4);  // copied: the packed field is not aligned
    EXPECT_EQ(uint32_t(record.frame), 77u);
    StPointer back(VZqPointer::CreateFromLegacy(record));
    ASSERT_NE(back.p, nullptr);
    EXPECT_EQ(back.p->GetFirstIndex(), 4);
    EXPECT_EQ(back.p->GetSecondIndex(), -1);  // the record carries one index only
    EXPECT_EQ(back.p->GetStackFrame(), 77u);

    // A 40-byte name does not fit the record: the null record.
    const std::string longName = Raw(std::string(40, 'n'));
    StPointer tooLong(VZqPointer::CreateVariablePointerWithStackFrame(1, Bytes(longName), -1, -1, 0));
    tooLong.p->GetLegacyPointer(record);
    EXPECT_TRUE(IsPointerNull(record));
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(VZqPointer::CreateFromLegacy(record), nullptr);

    EXPECT_EQ(VZqPointer::CreateVariablePointer(1, Bytes(Raw("")), -1, -1, nullptr), nullptr);
    EXPECT_EQ(VZqPointer::CreateVariablePointer(3, Bytes(shortName), -1, -1, nullptr), nullptr);
}

TEST(Pointer, ElementAndBasePointers)
{
    const std::string name = Raw("grid");
    StPointer whole(VZqPointer::CreateVariablePointerWithStackFrame(1, Bytes(name), -1, -1, 0));
    StPointer row(whole.p->CreateElementPointer(2));
    ASSERT_NE(row.p, nullptr);
    StPointer cell(row.p->CreateElementPointer(4));
    ASSERT_NE(cell.p, nullptr);
    EXPECT_EQ(cell.p->GetFirstIndex(), 2);
    EXPECT_EQ(cell.p->GetSecondIndex(), 4);
    EXPECT_EQ(cell.p->CreateElementPointer(1), nullptr);
    StPointer base(cell.p->RetainBasePointer());
    EXPECT_TRUE(VZqPointer::Equal(nullptr, base.p, whole.p));
    StPointer same(whole.p->RetainBasePointer());
    EXPECT_EQ(same.p, whole.p);
}

TEST(Pointer, Equality)
{
    const std::string a = Raw("a");
    const std::string b = Raw("b");
    StPointer p1(VZqPointer::CreateVariablePointerWithStackFrame(1, Bytes(a), -1, -1, 0));
    StPointer p2(VZqPointer::CreateVariablePointerWithStackFrame(1, Bytes(a), -1, -1, 0));
    StPointer local(VZqPointer::CreateVariablePointerWithStackFrame(0, Bytes(a), -1, -1, 0));
    StPointer other(VZqPointer::CreateVariablePointerWithStackFrame(1, Bytes(b), -1, -1, 0));
    StPointer element(VZqPointer::CreateVariablePointerWithStackFrame(1, Bytes(a), 1, -1, 0));
    EXPECT_TRUE(VZqPointer::Equal(nullptr, p1.p, p2.p));
    EXPECT_FALSE(VZqPointer::Equal(nullptr, p1.p, local.p));
    EXPECT_FALSE(VZqPointer::Equal(nullptr, p1.p, other.p));
    EXPECT_FALSE(VZqPointer::Equal(nullptr, p1.p, element.p));
    EXPECT_TRUE(VZqPointer::Equal(nullptr, nullptr, nullptr));
    EXPECT_FALSE(VZqPointer::Equal(nullptr, p1.p, nullptr));

    PointerTestStructure structure;
    VZqPointer::SetStructure(&structure);
    StPointer f1(VZqPointer::CreateFieldPointer(1, 1));
    StPointer f2(VZqPointer::CreateFieldPointer(1, 1));
    StPointer t(VZqPointer::CreateTablePointer(1));
    EXPECT_TRUE(VZqPointer::Equal(nullptr, f1.p, f2.p));
    EXPECT_FALSE(VZqPointer::Equal(nullptr, f1.p, t.p));
    EXPECT_FALSE(VZqPointer::Equal(nullptr, f1.p, p1.p));
    VZqPointer::SetStructure(nullptr);
}

TEST(Pointer, BufferForm)
{
    PointerTestStructure structure;
    VZqPointer::SetStructure(&structure);
    StPointer field(VZqPointer::CreateFieldPointer(1, 2));
    qov::VMemoryBuffer buffer;
    qov::VError err = qov::VE_OK;
    ASSERT_EQ(field.p->IJSON_WriteToBuffer(buffer, err), qov::kJSONObject_Done);
    ASSERT_EQ(buffer.GetDataSize(), 14u);
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer.GetDataPtr());
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(field.p->IJSON_GetBinarySignature(), VZqPointer::sSignature);

    qov::IJSONObject* read = VZqPointer::CreateIJSONObject(VZqPointer::sSignature, bytes + 8, 6, err);
    ASSERT_NE(read, nullptr);
    auto* pointer = dynamic_cast<VZqPointer*>(read);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetTable(), 1);
    EXPECT_EQ(pointer->GetField(), 2);
    EXPECT_EQ(pointer->GetPathLength(), 0);
    read->Release();

    const uint8_t shortData[] = {0, 0, 1, 0, 2};
    EXPECT_EQ(VZqPointer::CreateIJSONObject(VZqPointer::sSignature, shortData, sizeof shortData, err), nullptr);
    EXPECT_EQ(err, qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 200));
    const uint8_t badLead[] = {1, 0, 1, 0, 2, 0};
    err = qov::VE_OK;
    EXPECT_EQ(VZqPointer::CreateIJSONObject(VZqPointer::sSignature, badLead, sizeof badLead, err), nullptr);
    EXPECT_EQ(err, qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 200));

    // Variable pointers are written as null.
    const std::string name = Raw("v");
    StPointer variable(VZqPointer::CreateVariablePointerWithStackFrame(1, Bytes(name), -1, -1, 0));
    qov::VJSONValue value(1.0);
    variable.p->IJSON_GetValueToWriteToBuffer(value);
    EXPECT_TRUE(value.IsNull());
    qov::VMemoryBuffer none;
    EXPECT_EQ(variable.p->IJSON_WriteToBuffer(none, err), qov::kJSONObject_Failed);
    EXPECT_EQ(none.GetDataSize(), 0u);
    VZqPointer::SetStructure(nullptr);
}

TEST(Pointer, WrappedInJSONObjects)
{
    pointeurrec record;
    GetNullPointer(record);
    EXPECT_EQ(VZqPointer::CreateJSONObject(record), nullptr);
    record.kind = 1;
    record.scope = 1;
    record.name[0] = 1;
    record.name[1] = 'x';
    record.index = -1;
    qov::VJSONObject* object = VZqPointer::CreateJSONObject(record);
    ASSERT_NE(object, nullptr);
    VZqPointer* pointer = VZqPointer::CastJSONObject(object);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->GetRefCount(), 1);  // the object holds the only reference
    // Properties cannot be set on a pointer object beyond the object's own.
    EXPECT_FALSE(object->IsEmpty());
    object->Release();
    qov::VJSONObject* plain = new qov::VJSONObject();
    EXPECT_EQ(VZqPointer::CastJSONObject(plain), nullptr);
    plain->Release();
}

TEST(Pointer, MemberFunctionsAsObjects)
{
    auto callback = [](qov::VJSONObject*, const std::vector<qov::VJSONValue>& arguments, void*, void*) {
        return qov::VJSONValue(double(arguments.size()));
    };
    VZqMemberFunction* function = new VZqMemberFunction(+callback, qov::VString("count"), qov::VString("count(L):L"));
    qov::VJSONObject* object = new qov::VJSONObject(function);
    function->Release();
    EXPECT_EQ(object->GetProperty(qov::VString("prototype")).GetString().ToUTF8(), "count(L):L");
    EXPECT_EQ(object->GetProperty(qov::VString("name")).GetString().ToUTF8(), "count");
    EXPECT_TRUE(object->GetProperty(qov::VString("other")).IsUndefined());
    std::vector<qov::VString> names;
    object->GetPropertyNames(names);
    ASSERT_EQ(names.size(), 2u);
    qov::VString description;
    object->GetDescription(description);
    EXPECT_EQ(description.ToUTF8(), "<<Native Function: count >>");
    qov::VString text;
    ASSERT_EQ(object->Stringify(text), qov::VE_OK);
    EXPECT_EQ(text.ToUTF8(), "<<Native Function: count >>");
    EXPECT_GT(function->GetGrammar().GetDataSize(), 0u);

    qov::VJSONCloner cloner(true);
    qov::VJSONValue clone;
    ASSERT_EQ(cloner.CloneObject(object, clone), qov::VE_OK);
    auto* cloned = dynamic_cast<VZqMemberFunction*>(clone.GetObject()->GetImpl());
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, function);
    EXPECT_EQ(cloned->GetObjectCallback(), function->GetObjectCallback());
    object->Release();
}

TEST(Pointer, ThroughTheBinaryJSONForm)
{
    PointerTestStructure structure;
    VZqPointer::SetStructure(&structure);
    pointeurrec fieldRecord;
    GetNullPointer(fieldRecord);
    fieldRecord.fieldPart.table = 1;
    fieldRecord.fieldPart.field = 2;
    fieldRecord.fieldPart.pathLength = 1;
    fieldRecord.fieldPart.path[0] = 1;
    pointeurrec variableRecord;
    GetNullPointer(variableRecord);
    variableRecord.kind = 1;
    variableRecord.name[0] = 1;
    variableRecord.name[1] = 'v';
    qov::VJSONArray* array = new qov::VJSONArray();
    for (const pointeurrec* record : {&fieldRecord, &variableRecord}) {
        qov::VJSONObject* object = VZqPointer::CreateJSONObject(*record);
        array->Push(qov::VJSONValue(object));
        object->Release();
    }
    qov::VJSONBinaryWriter writer;
    ASSERT_EQ(writer.StreamValue(qov::VJSONValue(array)), qov::VE_OK);
    array->Release();

    qov::VJSONBinaryImporter importer(writer.GetData(), writer.GetSize());
    qov::VJSONValue read;
    ASSERT_EQ(importer.GetValue(read), qov::VE_OK);
    ASSERT_TRUE(read.IsArray());
    ASSERT_EQ(read.GetArray()->GetCount(), 2u);
    const VZqPointer* field = VZqPointer::CastJSONObject(read.GetArray()->GetAt(0).GetObject());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetTable(), 1);
    EXPECT_EQ(field->GetField(), 2);
    EXPECT_EQ(field->GetPathLength(), 0);  // the path is not carried
    EXPECT_TRUE(read.GetArray()->GetAt(1).IsNull());
    VZqPointer::SetStructure(nullptr);
}

namespace {

// [Owners] (1): 1 Name, 2 Pets (a subtable, 5). [Pets] (5): 1 Kind, 2 Toys (a subtable, 6).
// [Toys] (6): 1 Label. [Other] (3): 1 Code.
class SubtableStructure : public IZqPointerStructure {
public:
    bool TableExists(int16_t table) override { return table == 1 || table == 3 || table == 5 || table == 6; }
    bool GetTableName(int16_t table, qov::VString& outName) override
    {
        static const std::map<int, const char*> names = {{1, "Owners"}, {3, "Other"}, {5, "Pets"}, {6, "Toys"}};
        outName = TableExists(table) ? names.at(table) : "";
        return TableExists(table);
    }
    bool GetFieldName(int16_t table, int16_t field, qov::VString& outName) override
    {
        static const std::map<std::pair<int, int>, const char*> names = {
            {{1, 1}, "Name"}, {{1, 2}, "Pets"}, {{5, 1}, "Kind"}, {{5, 2}, "Toys"}, {{6, 1}, "Label"}, {{3, 1}, "Code"}};
        auto it = names.find({table, field});
        outName = it != names.end() ? it->second : "";
        return it != names.end();
    }
    int16_t GetSubtableOfField(int16_t table, int16_t field) override
    {
        return table == 1 && field == 2 ? 5 : (table == 5 && field == 2 ? 6 : 0);
    }
    int16_t GetFieldCount(int16_t table) override { return table == 6 || table == 3 ? 1 : (TableExists(table) ? 2 : 0); }
    int16_t GetLastTable() override { return 6; }
};

}  // namespace

// A field of a subtable is reached from its root table, in pointers, field tokens and the stream
// form of a field reference alike.
TEST(Pointer, SubtableFieldsFromTheirRootTable)
{
    SubtableStructure structure;
    VZqPointer::SetStructure(&structure);
    StPointer label(VZqPointer::CreateFieldPointer(6, 1));
    ASSERT_NE(label.p, nullptr);
    EXPECT_EQ(Text(label.p), "->[Owners]Pets'Toys'Label");
    int16_t table = 0, field = 0;
    ASSERT_TRUE(label.p->ResolveFieldPointer(table, field));
    EXPECT_EQ(table, 6);
    EXPECT_EQ(field, 1);
    StPointer plain(VZqPointer::CreateFieldPointer(3, 1));
    EXPECT_EQ(Text(plain.p), "->[Other]Code");

    struct Case {
        int16_t table, field;
        int16_t tokenTable, tokenField, pathLength;
        int16_t path[2];
    } cases[] = {{6, 1, 1, 2, 2, {2, 1}}, {5, 1, 1, 2, 1, {1, 0}}, {3, 1, 3, 1, 0, {0, 0}}, {0, 4, 0, 4, 0, {0, 0}}};
    for (const Case& c : cases) {
        champoper token;
        GetCyFromField(c.table, c.field, token);
        EXPECT_EQ(token.kind, xcritere);
        EXPECT_EQ(token.GetWord(4), c.tokenTable) << c.table;
        EXPECT_EQ(token.GetWord(2), c.tokenField) << c.table;
        ASSERT_EQ(token.GetWord(6), c.pathLength) << c.table;
        for (int16_t i = 0; i < c.pathLength; ++i)
            EXPECT_EQ(token.GetWord(8 + 2 * i), c.path[i]) << c.table;
        if (c.table == 0)
            continue;
        ASSERT_TRUE(GetFieldFromCy(0, token, table, field));
        EXPECT_EQ(table, c.table);
        EXPECT_EQ(field, c.field);

        qov::VPtrStream stream;
        stream.OpenWriting();
        EXPECT_EQ(wWriteCritToStream(stream, c.table, c.field), qov::VE_OK);
        stream.CloseWriting();
        EXPECT_EQ(stream.GetDataSize(), size_t(6 + 2 * c.pathLength));
        stream.OpenReading();
        EXPECT_EQ(wReadCritFromStream(stream, 0, table, field), qov::VE_OK);
        EXPECT_EQ(table, c.table);
        EXPECT_EQ(field, c.field);
        stream.CloseReading();
    }
    VZqPointer::SetStructure(nullptr);
}
