// The argument record of command calls: optional readers, legacy and binary forms, pictures,
// pointers, JSON, output arguments written through references and the result forms.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/VDataSource.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/Formula.h"
#include "language/tests/TestValues.h"
#include "language/values/ArrayElements.h"
#include "language/values/UnicodeText.h"
#include "language/values/VZqPointer.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"
#include "platform/pictor/VPicture.h"

namespace {

champoper RuntimeLinkVarToken(const char* name)
{
    champoper t{};
    t.kind = variab;
    t.At(1) = kArgMarkerReference;
    t.At(2) = uint8_t(std::strlen(name));
    std::memcpy(t.Bytes() + 3, name, std::strlen(name));
    return t;
}

std::string RuntimeLinkText(const champvar& v)
{
    qov::VString s;
    if (!CVToString(v, s))
        return "<not text>";
    return s.ToUTF8();
}

// One process context, a block, and a record over cells the test fills.
class RuntimeLink : public ::testing::Test {
protected:
    void SetUp() override { Open(true); }
    void TearDown() override { Close(); }

    void Open(bool unicode)
    {
        fRoot = new VDBLanguageRoot_interpreted(unicode);
        fContext = new VDBLanguageContext_interpreted(fRoot);
        fBlock = new calcblock(fContext, -1, nullptr);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        fLink.fResult = &fResult;
        fLink.fBlock = fBlock;
        fLink.fCommand = 1;
        std::memset(&fResult, 0, sizeof fResult);
        fResult.typ = kCV_Undefined;
    }
    void Close()
    {
        for (champvar* v : fOwned) {
            DisposeCV(*v);
            delete v;
        }
        fOwned.clear();
        fCells.clear();
        fTokens.clear();
        DisposeCV(fResult);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        delete fBlock;
        fContext->Release();
        fRoot->Release();
    }

    // Cells: a value (marker 0 or 4) or a reference token.
    champvar& AddValue(uint8_t marker = 0)
    {
        champvar* v = new champvar;
        std::memset(v, 0, sizeof *v);
        v->typ = kCV_Undefined;
        v->flags = marker;
        fOwned.push_back(v);
        fCells.push_back(v);
        Sync();
        return *v;
    }
    void AddReference(const champoper& token)
    {
        fTokens.push_back(token);  // a deque: earlier tokens keep their address
        fCells.push_back(&fTokens.back());
        Sync();
    }
    void Sync()
    {
        fLink.fArgs = fCells.data();
        fLink.fCount = int32_t(fCells.size());
    }
    void ResetResult(uint8_t kind = kCV_Undefined)
    {
        DisposeCV(fResult);
        std::memset(&fResult, 0, sizeof fResult);
        fResult.typ = kind;
    }
    // The language error raised since the last call (0 when none), then cleared.
    int16_t TakeError()
    {
        const int16_t code = fContext->CheckErrorStack(false);
        fContext->SetError(0);
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        return code;
    }
    bool ReadProcess(const char* name, champvar& out)
    {
        const champoper token = RuntimeLinkVarToken(name);
        return fContext->GetVariable(1, token.Bytes() + 2, 0, out);
    }

    VDBLanguageRoot* fRoot = nullptr;
    VDBLanguageContext* fContext = nullptr;
    calcblock* fBlock = nullptr;
    runtimezqLink fLink;
    champvar fResult;
    std::vector<champvar*> fOwned;
    std::deque<champoper> fTokens;
    std::vector<void*> fCells;
};

// --- Optional readers

TEST_F(RuntimeLink, OptionalReaders)
{
    SetUnicode(AddValue(), "abc");  // 1
    SetLong(AddValue(), 40000);     // 2
    SetReal(AddValue(), 2.5);       // 3
    SetLong(AddValue(), 2);         // 4
    AddValue();                     // 5: undefined

    qov::VString text("unchanged");
    EXPECT_TRUE(GetStringOptParam(fLink, 1, text));
    EXPECT_EQ(text, qov::VString("abc"));
    text = qov::VString("unchanged");
    for (int32_t n : {2, 5, 6}) {  // a number, undefined, absent
        EXPECT_FALSE(GetStringOptParam(fLink, n, text)) << n;
        EXPECT_EQ(text, qov::VString("unchanged")) << n;
    }

    int16_t shortValue = 77;
    EXPECT_FALSE(GetShortOptParam(fLink, 1, shortValue));  // a text is no number
    EXPECT_FALSE(GetShortOptParam(fLink, 6, shortValue));
    EXPECT_EQ(shortValue, 77);
    EXPECT_TRUE(GetShortOptParam(fLink, 4, shortValue));
    EXPECT_EQ(shortValue, 2);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_TRUE(GetShortOptParam(fLink, 2, shortValue));  // given, but out of range
    EXPECT_EQ(shortValue, 0);
    EXPECT_EQ(TakeError(), kErrIndexOutOfRange);

    double real = -1;
    EXPECT_FALSE(GetRealOptParam(fLink, 1, real));
    EXPECT_TRUE(GetRealOptParam(fLink, 3, real));
    EXPECT_EQ(real, 2.5);

    struct BoolCase { int32_t n; bool returns; bool before; bool after; };
    const BoolCase cases[] = {
        {4, true, false, true},   // the number 2
        {1, true, false, false},  // a text leaves the output alone
        {1, true, true, true},
        {0, true, true, true},    // below 1: kind 5, output unchanged
        {6, false, true, true},   // absent
    };
    for (const BoolCase& c : cases) {
        bool value = c.before;
        EXPECT_EQ(GetBoolOptParam(fLink, c.n, value), c.returns) << c.n;
        EXPECT_EQ(value, c.after) << c.n;
    }
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(RuntimeLink, OptionalReadersFollowReferences)
{
    champvar stored;
    SetUnicode(stored, "from variable");
    const champoper token = RuntimeLinkVarToken("v");
    ASSERT_EQ(fContext->SetVariable(1, token.Bytes() + 2, 0, &stored, kSetValueMove), 0);
    AddReference(token);
    qov::VString text;
    EXPECT_TRUE(GetStringOptParam(fLink, 1, text));
    EXPECT_EQ(text, qov::VString("from variable"));
    int16_t n = 5;
    EXPECT_FALSE(GetShortOptParam(fLink, 1, n));
}

// --- Readers of legacy, binary, picture, pointer and JSON forms

TEST_F(RuntimeLink, LegacyStringAndTextReaders)
{
    SetUnicode(AddValue(), "hello");
    SetLong(AddValue(), 12);
    champvar& collection = AddValue();
    collection.typ = kCV_Collection;
    collection.collection = new qov::VJSONArray;

    uint8_t buffer[4] = {9, 'x', 'x', 'x'};
    EXPECT_TRUE(GetMacPStringParam(fLink, 1, buffer, sizeof buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]), "hel");
    buffer[0] = 3;
    EXPECT_FALSE(GetMacPStringParam(fLink, 2, buffer, sizeof buffer));  // only texts convert
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(TakeError(), kErrTextExpected);
    buffer[0] = 3;
    EXPECT_FALSE(GetMacPStringParam(fLink, 4, buffer, sizeof buffer));  // absent: emptied
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(TakeError(), 0);
    buffer[0] = 3;
    EXPECT_FALSE(GetMacPStringParam(fLink, 3, buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(TakeError(), kErrTextExpected);

    Handle handle = GetTextParam(fLink, 1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(std::string(*handle, size_t(GetHandleSize(handle))), "hello");
    effhandle(handle);
    EXPECT_EQ(GetTextParam(fLink, 4), nullptr);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(GetTextParam(fLink, 3), nullptr);
    EXPECT_EQ(TakeError(), kErrTextExpected);
}

TEST_F(RuntimeLink, BlobReaders)
{
    champvar& blob = AddValue();
    blob.typ = kCV_Blob;
    blob.blob.data = nouvhandle(3);
    std::memcpy(*blob.blob.data, "abc", 3);
    blob.blob.size = 3;
    SetUnicode(AddValue(), "text");

    Handle copy = GetBlobParam(fLink, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, blob.blob.data);
    EXPECT_EQ(std::string(*copy, size_t(GetHandleSize(copy))), "abc");
    effhandle(copy);

    qov::VMemoryBuffer buffer;
    EXPECT_TRUE(GetBlobParam(fLink, 1, buffer));
    ASSERT_EQ(buffer.GetDataSize(), 3u);
    EXPECT_EQ(std::memcmp(buffer.GetDataPtr(), "abc", 3), 0);

    EXPECT_EQ(GetBlobParam(fLink, 3), nullptr);  // absent
    EXPECT_FALSE(GetBlobParam(fLink, 3, buffer));
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(GetBlobParam(fLink, 2), nullptr);
    EXPECT_EQ(TakeError(), kErrWrongKind);
    EXPECT_FALSE(GetBlobParam(fLink, 2, buffer));
    EXPECT_EQ(TakeError(), kErrWrongKind);
}

TEST_F(RuntimeLink, PictureAndPointerReaders)
{
    static const char kBytes[] = "\x89PNG-data";
    champvar& pictureCell = AddValue();
    pictureCell.typ = kCV_Picture;
    pictureCell.picture = qov::VPicture::EncapsulateBlob(kBytes, sizeof kBytes);
    SetLong(AddValue(), 1);
    champvar& pointerCell = AddValue();
    pointerCell.typ = kCV_Pointer;
    pointerCell.pointer = VZqPointer::CreateTablePointer(4);

    qov::VPicture picture;
    EXPECT_TRUE(GetVPictureParam(fLink, 1, picture));
    EXPECT_FALSE(picture.IsNull());
    EXPECT_EQ(picture.GetData(), pictureCell.picture->GetData());  // shared, not copied
    EXPECT_FALSE(GetVPictureParam(fLink, 2, picture));
    EXPECT_TRUE(picture.IsNull());
    EXPECT_EQ(TakeError(), kErrPictureExpected);
    picture.FromVPicture_Retain(*pictureCell.picture);
    EXPECT_FALSE(GetVPictureParam(fLink, 9, picture));  // absent: cleared
    EXPECT_TRUE(picture.IsNull());

    qov::VRefPtr<VZqPointer> pointer(pointerCell.pointer);
    GetPointerParam(fLink, 9, pointer);
    EXPECT_EQ(pointer.Get(), nullptr);
    GetPointerParam(fLink, 3, pointer);
    EXPECT_EQ(pointer.Get(), pointerCell.pointer);
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(RuntimeLink, ValueAndJSONReaders)
{
    SetUnicode(AddValue(), "deep");
    champvar& object = AddValue();
    object.typ = kCV_Object;
    object.object = new qov::VJSONObject;
    champvar& collection = AddValue();
    collection.typ = kCV_Collection;
    collection.collection = new qov::VJSONArray;
    SetReal(AddValue(), 1.5);

    champvar copy;
    EXPECT_TRUE(GetParamCV(fLink, 1, copy));
    EXPECT_EQ(copy.typ, kCV_UnicodeText);
    EXPECT_EQ(RuntimeLinkText(copy), "deep");
    DisposeCV(copy);
    EXPECT_FALSE(GetParamCV(fLink, 9, copy));
    EXPECT_EQ(copy.typ, kCV_Undefined);

    qov::VJSONValue json(qov::VString("untouched"));
    GetParamJSONValue(fLink, 9, json);
    EXPECT_TRUE(json.IsString());
    GetParamJSONValue(fLink, 4, json);
    EXPECT_EQ(json.GetType(), qov::JSON_number);

    // Objects and collections: the right kind is retained, any other raises 54 unless silent.
    struct Case { int32_t n; bool object; bool silent; bool found; int16_t error; };
    const Case cases[] = {
        {2, true, false, true, 0},   {3, true, false, false, 54}, {3, true, true, false, 0},
        {9, true, false, false, 54}, {3, false, false, true, 0},  {2, false, false, false, 54},
        {1, false, true, false, 0},
    };
    for (const Case& c : cases) {
        if (c.object) {
            qov::VJSONObject* found = RetainJSONObjectParam(fLink, c.n, c.silent);
            EXPECT_EQ(found != nullptr, c.found) << c.n;
            if (found != nullptr) {
                EXPECT_EQ(found, object.object);
                qov::ReleaseRefCountable(&found);
            }
        } else {
            qov::VJSONArray* found = RetainJSONArrayParam(fLink, c.n, c.silent);
            EXPECT_EQ(found != nullptr, c.found) << c.n;
            if (found != nullptr) {
                EXPECT_EQ(found, collection.collection);
                qov::ReleaseRefCountable(&found);
            }
        }
        EXPECT_EQ(TakeError(), c.error) << c.n << (c.object ? " object" : " collection");
    }
}

TEST_F(RuntimeLink, CarriageReturnMode)
{
    champvar& number = AddValue();
    const std::pair<int32_t, qov::ECarriageReturnMode> cases[] = {
        {0, qov::eCRM_NONE}, {5, qov::eCRM_NONE}, {1, qov::eCRM_CR},
        {2, qov::eCRM_NATIVE}, {3, qov::eCRM_CR}, {4, qov::eCRM_CRLF},
    };
    for (const auto& [language, mode] : cases) {
        SetLong(number, language);
        EXPECT_EQ(GetCarriageReturnModeParameter(fLink, 1), mode) << language;
    }
}

// A field with no table context reads as undefined and cannot be written.
TEST_F(RuntimeLink, FieldWithoutBaseContext)
{
    champoper field{};
    field.kind = xcritere;
    field.At(1) = kArgMarkerReference;
    field.SetWord(2, 1);
    field.SetWord(4, 1);
    AddReference(field);
    EXPECT_EQ(GetParamKind(fLink, 1), kCV_Undefined);
    champvar value;
    EXPECT_TRUE(GetParamCV(fLink, 1, value));
    EXPECT_EQ(value.typ, kCV_Undefined);
    EXPECT_FALSE(SetLongParam(fLink, 1, 3));
    EXPECT_EQ(TakeError(), kErrVariableExpected);
}

// --- Writers: through a variable, into a writable value cell, refused on a literal or when absent.

struct RuntimeLinkWriter {
    const char* name;
    std::function<bool(runtimezqLink&, int32_t)> write;
    uint8_t kind;
    std::function<void(const champvar&)> check;
};

TEST_F(RuntimeLink, Writers)
{
    static const uint8_t kPascal[] = {3, 'a', 'b', 'c'};
    static const char kPng[] = "\x89PNG";
    const RuntimeLinkWriter writers[] = {
        {"bool", [](runtimezqLink& l, int32_t n) { return SetBoolParam(l, n, true); }, kCV_Boolean,
         [](const champvar& v) { EXPECT_EQ(v.boolean, 1); }},
        {"time", [](runtimezqLink& l, int32_t n) { return SetTimeParam(l, n, 3600); }, kCV_Time,
         [](const champvar& v) { EXPECT_EQ(v.time, 3600); }},
        {"pstring", [](runtimezqLink& l, int32_t n) { return SetMacPStringParam(l, n, kPascal); }, 0,
         [](const champvar& v) { EXPECT_EQ(RuntimeLinkText(v), "abc"); }},
        {"mac bytes", [](runtimezqLink& l, int32_t n) { return SetTextParamFromMacBytes(l, n, "xyz", 2); }, 0,
         [](const champvar& v) { EXPECT_EQ(RuntimeLinkText(v), "xy"); }},
        {"handle",
         [](runtimezqLink& l, int32_t n) {
             Handle h = nouvhandle(4);
             std::memcpy(*h, "text", 4);
             const bool done = SetTextParamFromHandle(l, n, h);
             effhandle(h);
             return done;
         },
         0, [](const champvar& v) { EXPECT_EQ(RuntimeLinkText(v), "text"); }},
        {"null handle", [](runtimezqLink& l, int32_t n) { return SetTextParamFromHandle(l, n, nullptr); }, 0,
         [](const champvar& v) { EXPECT_EQ(RuntimeLinkText(v), ""); }},
        {"pointer",
         [](runtimezqLink& l, int32_t n) {
             VZqPointer* p = VZqPointer::CreateTablePointer(2);
             const bool done = SetPointerParam(l, n, p);
             qov::ReleaseRefCountable(&p);
             return done;
         },
         kCV_Pointer, [](const champvar& v) { EXPECT_NE(v.pointer, nullptr); }},
        {"picture",
         [](runtimezqLink& l, int32_t n) {
             qov::VPicture* p = qov::VPicture::EncapsulateBlob(kPng, 4);
             const bool done = SetVPictureParam(l, n, *p);
             delete p;
             return done;
         },
         kCV_Picture, [](const champvar& v) { EXPECT_TRUE(v.picture != nullptr && !v.picture->IsNull()); }},
        {"blob handle",
         [](runtimezqLink& l, int32_t n) {
             Handle h = nouvhandle(2);
             std::memcpy(*h, "zz", 2);
             const bool done = SetBlobParam(l, n, h);
             effhandle(h);
             return done;
         },
         kCV_Blob, [](const champvar& v) { EXPECT_EQ(v.blob.size, 2u); }},
    };
    for (const RuntimeLinkWriter& w : writers) {
        SCOPED_TRACE(w.name);
        Close();
        Open(true);
        SetLong(AddValue(), 0);                   // 1: a literal
        champvar& writable = AddValue(kArgMarkerWritable);  // 2
        AddReference(RuntimeLinkVarToken("out"));            // 3

        EXPECT_FALSE(w.write(fLink, 1));
        EXPECT_EQ(TakeError(), kErrVariableExpected);
        EXPECT_EQ(fOwned[0]->typ, kCV_LongInt);
        EXPECT_FALSE(w.write(fLink, 4));
        EXPECT_EQ(TakeError(), kErrVariableExpected);

        EXPECT_TRUE(w.write(fLink, 2));
        EXPECT_EQ(writable.flags, 0);  // tells the caller the cell was written
        if (w.kind != 0) {
            EXPECT_EQ(writable.typ, w.kind);
        }
        w.check(writable);

        EXPECT_TRUE(w.write(fLink, 3));
        EXPECT_EQ(TakeError(), 0);
        champvar stored;
        ASSERT_TRUE(ReadProcess("out", stored));
        if (w.kind != 0) {
            EXPECT_EQ(stored.typ, w.kind);
        }
        w.check(stored);
    }
}

// --- Results

TEST_F(RuntimeLink, Results)
{
    returnLong(fLink, 7);
    EXPECT_EQ(fResult.typ, kCV_LongInt);
    EXPECT_EQ(fResult.longint, 7);
    ResetResult(kCV_Real);
    returnLong(fLink, 7);
    EXPECT_EQ(fResult.typ, kCV_Real);
    EXPECT_EQ(fResult.real, 7.0);

    ResetResult();
    const qov::UniChar units[] = {u'h', u'\u00e9', u'!'};
    returnString(fLink, units, 2);
    EXPECT_EQ(fResult.typ, kCV_UnicodeText);
    EXPECT_EQ(RuntimeLinkText(fResult), "h\u00e9");

    ResetResult();
    returnWindowRef(fLink, 42);
    EXPECT_EQ(fResult.typ, kCV_LongInt);
    EXPECT_EQ(fResult.longint, 42);

    ResetResult();
    returnTablePointer(fLink, 3);
    ASSERT_EQ(fResult.typ, kCV_Pointer);
    ASSERT_NE(fResult.pointer, nullptr);
    ResetResult();
    returnFieldPointer(fLink, 3, 2);
    ASSERT_EQ(fResult.typ, kCV_Pointer);
    ASSERT_NE(fResult.pointer, nullptr);

    ResetResult();
    returnJSONValue(fLink, qov::VJSONValue(qov::VString("j")), kCV_Text);
    EXPECT_EQ(fResult.typ, kCV_UnicodeText);
    EXPECT_EQ(RuntimeLinkText(fResult), "j");
    ResetResult();
    returnJSONValue(fLink, qov::VJSONValue(qov::Real(12)), kCV_LongInt);
    EXPECT_EQ(fResult.typ, kCV_LongInt);
    EXPECT_EQ(fResult.longint, 12);
    ResetResult();
    returnJSONValue(fLink, qov::VJSONValue(qov::Real(3.5)), kCV_Variant);
    EXPECT_EQ(fResult.typ, kCV_Real);
    EXPECT_EQ(TakeError(), 0);
}

TEST_F(RuntimeLink, MacPStringResults)
{
    uint8_t longString[256];
    longString[0] = 200;
    std::memset(longString + 1, 'a', 200);
    const uint8_t shortString[] = {2, 'o', 'k'};

    // A fixed-string result keeps at most its own maximum length.
    ResetResult(kCV_FixedString);
    fResult.fixed.maxLength = 80;
    returnMacPString(fLink, longString);
    EXPECT_EQ(fResult.typ, kCV_FixedString);
    EXPECT_EQ(fResult.fixed.str[0], 80);

    // Undefined in a Unicode database: a text.
    ResetResult();
    returnMacPString(fLink, shortString);
    EXPECT_EQ(fResult.typ, kCV_UnicodeText);
    EXPECT_EQ(RuntimeLinkText(fResult), "ok");

    // Another kind takes the text converted.
    ResetResult(kCV_UnicodeText);
    returnMacPString(fLink, shortString);
    EXPECT_EQ(RuntimeLinkText(fResult), "ok");

    // Undefined in a database without Unicode: a fixed string of 255 bytes.
    Close();
    Open(false);
    returnMacPString(fLink, longString);
    EXPECT_EQ(fResult.typ, kCV_FixedString);
    EXPECT_EQ(fResult.fixed.maxLength, 255);
    EXPECT_EQ(fResult.fixed.str[0], 200);
}

// --- Data sources on arguments

TEST_F(RuntimeLink, CreateDataSourceByCell)
{
    SetLong(AddValue(), 5);                           // 1: a literal
    SetLong(AddValue(kArgMarkerWritable), 6);         // 2: writable by the command
    AddReference(RuntimeLinkVarToken("v"));           // 3
    champoper parameter{};
    parameter.kind = parametre;
    parameter.At(1) = kArgMarkerReference;
    parameter.SetWord(2, -2);                         // the sign is ignored
    AddReference(parameter);                          // 4
    parameter.SetWord(2, 3);
    AddReference(parameter);                          // 5: beyond the block's parameters
    champoper other{};
    other.kind = constante;
    other.At(1) = kArgMarkerReference;
    AddReference(other);                              // 6: not resolved

    champvar params[3];
    std::memset(params, 0, sizeof params);
    for (champvar& p : params)
        p.typ = kCV_Undefined;
    calcblock withParams(fContext, 2, params);
    fLink.fBlock = &withParams;

    struct Case { int32_t n; bool readOnly; bool made; };
    const Case cases[] = {
        {0, true, false}, {7, true, false}, {1, true, true}, {1, false, false}, {2, false, true},
        {3, false, true}, {4, false, true}, {5, true, false}, {6, true, false},
    };
    for (const Case& c : cases) {
        VDataSource* source = CreateDataSource(fLink, c.n, c.readOnly);
        EXPECT_EQ(source != nullptr, c.made) << c.n << (c.readOnly ? " read" : " write");
        qov::ReleaseRefCountable(&source);
    }

    // A literal reads but refuses writes.
    VDataSource* literal = CreateDataSource(fLink, 1, true);
    ASSERT_NE(literal, nullptr);
    int32_t number = 0;
    EXPECT_EQ(literal->GetLong(number), 0);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(literal->SetLong(9), kStatusNotAssignable);
    EXPECT_EQ(fOwned[0]->longint, 5);
    qov::ReleaseRefCountable(&literal);

    // The writable cell loses its marker (so only one writable source is made) and may change kind.
    EXPECT_EQ(CreateDataSource(fLink, 2, false), nullptr);
    fOwned[1]->flags = kArgMarkerWritable;
    VDataSource* cell = CreateDataSource(fLink, 2, false);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(fOwned[1]->flags, 0);
    EXPECT_EQ(cell->SetString(qov::VString("now text")), 0);
    EXPECT_EQ(fOwned[1]->typ, kCV_UnicodeText);
    qov::ReleaseRefCountable(&cell);

    // Variables and parameters are written through and read back.
    VDataSource* variable = CreateDataSource(fLink, 3, false);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->SetReal(1.25), 0);
    double real = 0;
    EXPECT_EQ(variable->GetReal(real), 0);
    EXPECT_EQ(real, 1.25);
    EXPECT_EQ(variable->GetValueKind(), kCV_Real);
    datum date{};
    EXPECT_EQ(variable->GetDate(date), kStatusNotConvertible);
    qov::ReleaseRefCountable(&variable);

    VDataSource* param = CreateDataSource(fLink, 4, false);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->SetTime(60), 0);
    EXPECT_EQ(params[2].typ, kCV_Time);
    EXPECT_EQ(params[2].time, 60);
    qov::ReleaseRefCountable(&param);
    fLink.fBlock = fBlock;
}

TEST_F(RuntimeLink, BlobLinks)
{
    SetUnicode(AddValue(), "not a blob");       // 1
    AddReference(RuntimeLinkVarToken("b"));     // 2
    SetUnicode(AddValue(kArgMarkerWritable), "x");  // 3

    {
        VDataSource_blob_link literal(fLink, 1, true);
        EXPECT_FALSE(literal.IsValidAndReport(false));
        EXPECT_EQ(TakeError(), kErrWrongKind);
        EXPECT_FALSE(literal.IsValidAndReport(true));  // a literal cannot be emptied
        EXPECT_NE(TakeError(), 0);
    }
    {
        VDataSource_blob_link writable(fLink, 3, false);
        EXPECT_TRUE(writable.IsValidAndReport(true));  // emptied as a blob
        EXPECT_EQ(fOwned[1]->typ, kCV_Blob);
        EXPECT_TRUE(writable.IsValidAndReport(false));
    }
    VDataSource_blob_link variable(fLink, 2, false);
    Handle h = nouvhandle(3);
    std::memcpy(*h, "xyz", 3);
    EXPECT_TRUE(variable.SetBlobAndReport(h, true));  // the link takes the handle
    Handle back = variable.GetBlobAndReport();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(*back, size_t(GetHandleSize(back))), "xyz");
    effhandle(back);
    EXPECT_EQ(TakeError(), 0);

    VDataSource_blob_link absent(fLink, 9, false);
    EXPECT_FALSE(absent.SetBlobAndReport(nullptr, false));
    EXPECT_EQ(TakeError(), kErrVariableExpected);
}

TEST_F(RuntimeLink, ArrayLinks)
{
    AddReference(RuntimeLinkVarToken("a"));     // 1
    AddReference(RuntimeLinkVarToken("t"));     // 2
    SetLong(AddValue(), 1);                     // 3: a literal

    EXPECT_TRUE(SetParam_ArrayLong(fLink, 1, {4, 5, 6}));
    champvar stored;
    ASSERT_TRUE(ReadProcess("a", stored));
    ASSERT_EQ(stored.typ, kCV_LongArray);
    ASSERT_EQ(GetArraySize(stored), 3);
    champvar element;
    ASSERT_EQ(GetArrayCVElem(stored, 3, element), 0);
    EXPECT_EQ(cv2long(element), 6);
    DisposeCV(element);
    EXPECT_TRUE(SetParam_ArrayLong(fLink, 1, {7}));  // resized to what is written
    ASSERT_TRUE(ReadProcess("a", stored));
    EXPECT_EQ(GetArraySize(stored), 1);
    EXPECT_FALSE(SetParam_ArrayLong(fLink, 4, {1}));
    EXPECT_FALSE(SetParam_ArrayLong(fLink, 3, {1}));
    EXPECT_EQ(TakeError(), kErrVariableExpected);

    // Texts become the text array of the database's mode.
    for (bool unicode : {true, false}) {
        SCOPED_TRACE(unicode);
        Close();
        Open(unicode);
        AddReference(RuntimeLinkVarToken("t"));
        VDataSource_array_link array(fLink, 1);
        EXPECT_TRUE(array.ResizeForKindAndReport(2, kCV_Text, 0, false));
        ASSERT_TRUE(ReadProcess("t", stored));
        EXPECT_EQ(stored.typ, unicode ? kCV_UnicodeTextArray : kCV_TextArray);
        EXPECT_EQ(GetArraySize(stored), 2);
        EXPECT_TRUE(array.CompatibleKindAndReport(kCV_UnicodeText));
        struct Case { uint8_t kind; int16_t error; };
        for (const Case& c : {Case{kCV_Real, 73}, Case{kCV_LongInt, 73}, Case{kCV_PointerArray, 72},
                              Case{kCV_Date, 52}}) {
            EXPECT_FALSE(array.CompatibleKindAndReport(c.kind));
            EXPECT_EQ(TakeError(), c.error) << int(c.kind);
        }
        // A text array cannot be resized for dates unless recreated.
        EXPECT_FALSE(array.ResizeForKindAndReport(1, kCV_Date, 0, false));
        EXPECT_NE(TakeError(), 0);
        EXPECT_TRUE(array.ResizeForKindAndReport(1, kCV_Date, 0, true));
        ASSERT_TRUE(ReadProcess("t", stored));
        EXPECT_EQ(stored.typ, kCV_DateArray);
    }
}

}  // namespace
