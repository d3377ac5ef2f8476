// Pointer values: creation, resolution, text form, equality and the JSON side.
#include "language/values/VZqPointer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "language/text/LegacyCodePage.h"
#include "language/values/ArrayValues.h"
#include "language/values/VJSONClonerZq.h"
#include "language/values/VJSONWriterZq.h"
#include "language/values/ValueJSON.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/streams/VMemoryBuffer.h"

namespace {

IZqPointerStructure* sPointerStructure = nullptr;

constexpr qov::VError kPointerBadBufferData = qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 200);

// The conversion options of the context's defaults: dates as text in UTC (the date setting every
// context starts with), times in milliseconds when the database says so.
uint32_t PointerJSONOptions(VDBLanguageContext* context)
{
    uint32_t options = kCVJSON_DatesAsText;
    if (context != nullptr && context->GetRoot() != nullptr && context->GetRoot()->TimesInMilliseconds())
        options |= kCVJSON_TimesInMs;
    return options;
}

}  // namespace

pointeurrec& GetNullPointer(pointeurrec& record)
{
    std::memset(&record, 0, sizeof record);
    return record;
}

bool IsPointerNull(const pointeurrec& record)
{
    if (record.kind == 1)
        return record.name[0] == 0;
    return record.fieldPart.table == 0 && record.fieldPart.field == 0;
}

VZqPointer::VZqPointer() = default;

void VZqPointer::SetStructure(IZqPointerStructure* structure) { sPointerStructure = structure; }
IZqPointerStructure* VZqPointer::GetStructure() { return sPointerStructure; }

// Fields are private: the creators below are members, so they write them directly.
VZqPointer* VZqPointer::CreateVariablePointerWithStackFrame(uint8_t scope, const uint8_t* name, int32_t first,
                                                            int32_t second, uint32_t frame)
{
    if (name == nullptr || name[0] == 0)
        return nullptr;
    VZqPointer* pointer = new VZqPointer();
    pointer->fKind = 1;
    pointer->fScope = scope;
    pointer->fFirst = first;
    pointer->fSecond = second;
    pointer->fFrame = frame;
    std::memcpy(pointer->fName, name, size_t(name[0]) + 1);
    return pointer;
}

VZqPointer* VZqPointer::CreateFromLegacy(const pointeurrec& record)
{
    if (IsPointerNull(record))
        return nullptr;
    if (record.kind == 1) {
        uint8_t name[33];
        const uint8_t length = std::min<uint8_t>(record.name[0], 31);
        name[0] = length;
        std::memcpy(name + 1, record.name + 1, length);
        return CreateVariablePointerWithStackFrame(record.scope, name, record.index, -1, record.frame);
    }
    VZqPointer* pointer = new VZqPointer();
    pointer->fTable = record.fieldPart.table;
    pointer->fField = record.fieldPart.field;
    pointer->fPathLength = std::clamp<int16_t>(record.fieldPart.pathLength, 0, 5);
    std::memcpy(pointer->fPath, record.fieldPart.path, sizeof pointer->fPath);
    return pointer;
}

VZqPointer* VZqPointer::CreateVariablePointer(uint8_t scope, const uint8_t* name, int32_t first, int32_t second,
                                              VDBLanguageContext* context)
{
    if (name == nullptr || name[0] == 0)
        return nullptr;
    if (scope > 2)
        return nullptr;
    // A local variable is bound to the frame it lives in, a process or inter-process variable to
    // the context of the process that made the pointer (its id).
    const uint32_t frame = context == nullptr ? 0 : scope == 0 ? context->GetCurrentStackStamp() : context->GetContextID();
    return CreateVariablePointerWithStackFrame(scope, name, first, second, frame);
}

VZqPointer* VZqPointer::CreateVariablePointer(uint8_t scope, const qov::VString& name, int32_t first, int32_t second,
                                              VDBLanguageContext* context)
{
    uint8_t raw[256];
    VStringToMacPString(name, raw, sizeof raw);
    return CreateVariablePointer(scope, raw, first, second, context);
}

int16_t stringtoptr(VDBLanguageContext* context, const qov::VString& text, VZqPointer*& outPointer)
{
    outPointer = nullptr;
    const std::u16string_view view = text.View();
    size_t at = 0;
    uint8_t scope = 1;
    if (view.substr(0, 1) == u"$") {
        scope = 0;
        at = 1;
    } else if (view.substr(0, 2) == u"<>") {
        scope = 2;
        at = 2;
    } else if (view.substr(0, 1) == u"\u25CA") {
        scope = 2;
        at = 1;
    }
    const size_t brace = view.find(u'{', at);
    const std::u16string_view nameText = view.substr(at, brace == std::u16string_view::npos ? view.npos : brace - at);
    int32_t index = -1;
    if (brace != std::u16string_view::npos) {
        const size_t close = view.find(u'}', brace);
        if (close == std::u16string_view::npos)
            return kErrBadPointerText;
        int64_t number = 0;
        bool digits = false;
        for (size_t i = brace + 1; i < close && view[i] >= u'0' && view[i] <= u'9'; ++i) {
            number = std::min<int64_t>(number * 10 + (view[i] - u'0'), INT32_MAX);
            digits = true;
        }
        if (digits)
            index = int32_t(number);
    }
    if (nameText.empty())
        return 0;
    uint8_t name[256];
    VStringToMacPString(qov::VString(nameText.data(), qov::VIndex(nameText.size())), name, sizeof name);
    outPointer = VZqPointer::CreateVariablePointer(scope, name, index, -1, context);
    return 0;
}

VZqPointer* VZqPointer::CreateTablePointer(int16_t table) { return CreateFieldPointer(table, 0); }

namespace {

// Depth-first over the subtable fields of table: chain receives the subtable fields taken; true
// once one of them holds the wanted subtable.
bool PointerSearchSubtable(IZqPointerStructure* structure, int16_t table, int16_t wanted, std::vector<int16_t>& chain)
{
    // A path holds at most 5 entries after the first field, the field itself included.
    if (chain.size() >= 5)
        return false;
    const int16_t count = structure->GetFieldCount(table);
    for (int16_t field = 1; field <= count; ++field) {
        const int16_t subtable = structure->GetSubtableOfField(table, field);
        if (subtable == 0 || subtable == table)
            continue;
        chain.push_back(field);
        if (subtable == wanted || PointerSearchSubtable(structure, subtable, wanted, chain))
            return true;
        chain.pop_back();
    }
    return false;
}

}  // namespace

bool IZqPointerStructure::IsSubtable(int16_t table)
{
    const int16_t last = GetLastTable();
    for (int16_t owner = 1; owner <= last; ++owner) {
        const int16_t count = TableExists(owner) ? GetFieldCount(owner) : 0;
        for (int16_t field = 1; field <= count; ++field) {
            if (owner != table && GetSubtableOfField(owner, field) == table)
                return true;
        }
    }
    return false;
}

bool FindSubtableFieldPath(int16_t subtable, int16_t field, int16_t& outTable, int16_t& outField, int16_t outPath[5],
                           int16_t& outPathLength)
{
    outTable = subtable;
    outField = field;
    outPathLength = 0;
    IZqPointerStructure* structure = VZqPointer::GetStructure();
    if (structure == nullptr || subtable <= 0 || !structure->IsSubtable(subtable))
        return false;
    const int16_t last = structure->GetLastTable();
    for (int16_t table = 1; table <= last; ++table) {
        if (table == subtable || !structure->TableExists(table))
            continue;
        std::vector<int16_t> chain;
        if (!PointerSearchSubtable(structure, table, subtable, chain))
            continue;
        outTable = table;
        outField = chain[0];
        for (size_t i = 1; i < chain.size(); ++i)
            outPath[outPathLength++] = chain[i];
        outPath[outPathLength++] = field;
        return true;
    }
    return false;
}

VZqPointer* VZqPointer::CreateFieldPointer(int16_t table, int16_t field)
{
    if (table <= 0)
        return nullptr;
    if (sPointerStructure != nullptr && !sPointerStructure->TableExists(table))
        return nullptr;
    VZqPointer* pointer = new VZqPointer();
    pointer->fTable = table;
    pointer->fField = field;
    int16_t root = 0, first = 0, length = 0;
    int16_t path[5] = {0, 0, 0, 0, 0};
    if (field != 0 && FindSubtableFieldPath(table, field, root, first, path, length)) {
        pointer->fTable = root;
        pointer->fField = first;
        pointer->fPathLength = length;
        std::copy(path, path + length, pointer->fPath);
    }
    return pointer;
}

VZqPointer* VZqPointer::CreateElementPointer(int32_t n) const
{
    if (fKind != 1 || fSecond != -1)
        return nullptr;
    if (fFirst == -1)
        return CreateVariablePointerWithStackFrame(fScope, fName, n, -1, fFrame);
    return CreateVariablePointerWithStackFrame(fScope, fName, fFirst, n, fFrame);
}

VZqPointer* VZqPointer::RetainBasePointer() const
{
    if (fKind != 1 || (fFirst == -1 && fSecond == -1))
        return qov::RetainRefCountable(const_cast<VZqPointer*>(this));
    return CreateVariablePointerWithStackFrame(fScope, fName, -1, -1, fFrame);
}

void VZqPointer::GetLegacyPointer(pointeurrec& outRecord) const
{
    GetNullPointer(outRecord);
    if (fKind == 1) {
        // The record holds 31 bytes of name: a longer name cannot be carried and gives no pointer.
        if (fName[0] > 31)
            return;
        outRecord.kind = 1;
        outRecord.scope = fScope;
        std::memcpy(outRecord.name, fName, size_t(fName[0]) + 1);
        outRecord.index = fFirst;
        outRecord.frame = fFrame;
        return;
    }
    outRecord.fieldPart.table = fTable;
    outRecord.fieldPart.field = fField;
    outRecord.fieldPart.pathLength = fPathLength;
    std::memcpy(outRecord.fieldPart.path, fPath, sizeof fPath);
}

bool VZqPointer::ResolveVariablePointer(VDBLanguageContext* /*context*/, uint8_t& outScope, uint8_t* outName,
                                        int32_t& outFirst, int32_t& outSecond, uint32_t& outFrame) const
{
    // Names of interpreted code are their own usable names; coded names (compiled code's) would
    // need the compiled context to be resolved, which none offers.
    if (fKind != 1 || _IsCodedName(fName)) {
        outScope = 1;
        outName[0] = 0;
        outFirst = -1;
        outSecond = -1;
        outFrame = 0;
        return false;
    }
    outScope = fScope;
    std::memcpy(outName, fName, size_t(fName[0]) + 1);
    outFirst = fFirst;
    outSecond = fSecond;
    outFrame = fFrame;
    return true;
}

bool VZqPointer::ResolveVariablePointer(uint8_t& outScope, uint8_t* outName, int32_t size, int32_t& outFirst,
                                        int32_t& outSecond, uint32_t& outFrame) const
{
    if (fKind != 1 || size < 1)
        return false;
    const uint8_t length = uint8_t(std::min<int32_t>(fName[0], size - 1));
    outName[0] = length;
    std::memcpy(outName + 1, fName + 1, length);
    outScope = fScope;
    outFirst = fFirst;
    outSecond = fSecond;
    outFrame = fFrame;
    return true;
}

bool VZqPointer::ResolveFieldPointer(int16_t& outTable, int16_t& outField) const
{
    outTable = 0;
    outField = 0;
    if (fKind == 1 || fTable <= 0)
        return false;
    if (sPointerStructure != nullptr && !sPointerStructure->TableExists(fTable))
        return false;
    return ResolveSubtableFieldPath(fTable, fField, fPath, fPathLength, outTable, outField);
}

bool ResolveSubtableFieldPath(int16_t table, int16_t field, const int16_t* path, int16_t pathLength,
                              int16_t& outTable, int16_t& outField)
{
    IZqPointerStructure* structure = VZqPointer::GetStructure();
    for (int16_t i = 0; i < pathLength; ++i) {
        const int16_t subtable = structure != nullptr ? structure->GetSubtableOfField(table, field) : 0;
        if (subtable == 0)
            return false;
        table = subtable;
        field = path[i];
    }
    outTable = table;
    outField = field;
    return true;
}

void VZqPointer::ToString(VDBLanguageContext* context, qov::VString& outText, bool withArrow) const
{
    outText.Clear();
    if (fKind == 1) {
        uint8_t scope;
        uint8_t name[256];
        int32_t first;
        int32_t second;
        uint32_t frame;
        if (!ResolveVariablePointer(context, scope, name, first, second, frame)) {
            outText = "n/a";
            return;
        }
        if (withArrow)
            outText.AppendCString("->");
        if (scope == 0)
            outText.AppendChar('$');
        else if (scope == 2)
            outText.AppendCString("<>");
        qov::VString converted;
        MacStringToVString(name + 1, name[0], converted);
        outText.AppendString(converted);
        if (first != -1) {
            outText.AppendChar('{').AppendLong(first).AppendChar('}');
        }
        if (second != -1) {
            outText.AppendChar('{').AppendLong(second).AppendChar('}');
        }
        return;
    }
    if (withArrow)
        outText.AppendCString("->");
    if (fTable == 0) {
        outText.AppendCString("[]");
        return;
    }
    qov::VString name;
    if (sPointerStructure != nullptr)
        sPointerStructure->GetTableName(fTable, name);
    outText.AppendChar('[').AppendString(name).AppendChar(']');
    if (fField == 0)
        return;
    name.Clear();
    if (sPointerStructure != nullptr)
        sPointerStructure->GetFieldName(fTable, fField, name);
    outText.AppendString(name);
    int16_t table = sPointerStructure ? sPointerStructure->GetSubtableOfField(fTable, fField) : 0;
    for (int16_t i = 0; i < fPathLength && table != 0; ++i) {
        name.Clear();
        sPointerStructure->GetFieldName(table, fPath[i], name);
        outText.AppendChar('\'').AppendString(name);
        table = sPointerStructure->GetSubtableOfField(table, fPath[i]);
    }
}

void VZqPointer::ToString(const VZqPointer* pointer, VDBLanguageContext* context, qov::VString& outText)
{
    if (pointer == nullptr)
        outText = "Nil";
    else
        pointer->ToString(context, outText, true);
}

bool VZqPointer::Equal(VDBLanguageContext* context, const VZqPointer* a, const VZqPointer* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->fKind != b->fKind)
        return false;
    if (a->fKind == 1) {
        if (a->fFirst != b->fFirst || a->fSecond != b->fSecond)
            return false;
        if (context != nullptr) {
            const champvar* storageA = context->GetVariableValue(a->fScope, a->fName, a->fFrame);
            const champvar* storageB = context->GetVariableValue(b->fScope, b->fName, b->fFrame);
            if (storageA != nullptr || storageB != nullptr)
                return storageA == storageB;
        }
        if (_IsCodedName(a->fName) || _IsCodedName(b->fName))
            return false;
        if (a->fScope != b->fScope)
            return false;
        // Locals of different frames are different variables even under one name.
        if (a->fScope == 0 && a->fFrame != b->fFrame)
            return false;
        qov::VString nameA;
        qov::VString nameB;
        MacStringToVString(a->fName + 1, a->fName[0], nameA);
        MacStringToVString(b->fName + 1, b->fName[0], nameB);
        const qov::VCollator* collator = context ? context->GetNamesCollator() : nullptr;
        return collator != nullptr ? collator->EqualString(nameA, nameB, false) : nameA.View() == nameB.View();
    }
    return a->fTable == b->fTable && a->fField == b->fField && a->fPathLength == b->fPathLength &&
           std::equal(a->fPath, a->fPath + a->fPathLength, b->fPath);
}

// ---------------------------------------------------------------------------------------------
// JSON side

qov::VJSONObject* VZqPointer::CreateJSONObject(const pointeurrec& record)
{
    VZqPointer* pointer = CreateFromLegacy(record);
    if (pointer == nullptr)
        return nullptr;
    qov::VJSONObject* object = new qov::VJSONObject(pointer);
    pointer->Release();  // the object holds the only reference
    return object;
}

qov::VJSONObject* VZqPointer::CreateJSONObject() const
{
    return new qov::VJSONObject(const_cast<VZqPointer*>(this));
}

VZqPointer* VZqPointer::CastJSONObject(const qov::VJSONObject* object)
{
    return object ? dynamic_cast<VZqPointer*>(object->GetImpl()) : nullptr;
}

qov::IJSONObject* VZqPointer::CreateIJSONObject(qov::OsType /*signature*/, const void* data, qov::VSize size,
                                                qov::VError& outError)
{
    outError = qov::VE_OK;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (data == nullptr || size < 6 || bytes[0] != 0 || bytes[1] != 0) {
        outError = kPointerBadBufferData;
        return nullptr;
    }
    const int16_t table = int16_t(uint16_t(bytes[2] | (bytes[3] << 8)));
    const int16_t field = int16_t(uint16_t(bytes[4] | (bytes[5] << 8)));
    return CreateFieldPointer(table, field);
}

void VZqPointer::RegisterBufferReader()
{
    qov::VJSONObjectFactory::Register(sSignature, &VZqPointer::CreateIJSONObject);
}

qov::sLONG VZqPointer::IJSON_GetProperty(const qov::VJSONObject*, const qov::VString&, qov::VJSONValue&) const
{
    return qov::kJSONObject_Default;
}

qov::sLONG VZqPointer::IJSON_SetProperty(qov::VJSONObject*, const qov::VString&, const qov::VJSONValue&)
{
    return qov::kJSONObject_Default;
}

qov::sLONG VZqPointer::IJSON_RemoveProperty(qov::VJSONObject*, const qov::VString&)
{
    return qov::kJSONObject_Default;
}

qov::sLONG VZqPointer::IJSON_Clear(qov::VJSONObject*) { return qov::kJSONObject_Default; }

bool VZqPointer::IJSON_IsEmpty(const qov::VJSONObject*) const { return false; }

qov::sLONG VZqPointer::IJSON_Stringify(const qov::VJSONObject*, qov::VJSONWriter& writer, qov::VString& outText,
                                       qov::VError& outError) const
{
    outError = qov::VE_OK;
    auto* zqWriter = dynamic_cast<VJSONWriterZq*>(&writer);
    if (zqWriter == nullptr) {
        qov::VString text;
        ToString(nullptr, text, true);
        writer.GetJSONString(text, outText);
        return qov::kJSONObject_Done;
    }
    // The language's writer writes what the pointer designates.
    qov::VJSONValue target;
    VDBLanguageContext* context = zqWriter->GetContext();
    if (fKind == 1 && context != nullptr) {
        if (const champvar* stored = context->GetVariableValue(fScope, fName, fFrame); stored != nullptr) {
            champvar element;
            bool mustFree = false;
            const champvar* source = stored;
            if (fFirst != -1 && IsArrayKind(stored->typ)) {
                if (GetArrayCVElem(*stored, fFirst, fSecond, element, mustFree, false) == 0)
                    source = &element;
                else
                    source = nullptr;
            }
            if (source != nullptr)
                CVToVJSONValue(*source, target, PointerJSONOptions(context));
            if (mustFree)
                DisposeCV(element);
        }
    }
    outError = writer.StringifyValue(target, outText);
    if (target.IsUndefined() && outError == qov::VE_OK)
        outText = qov::VJSONValue::sUndefinedString;
    return outError == qov::VE_OK ? qov::kJSONObject_Done : qov::kJSONObject_Failed;
}

qov::sLONG VZqPointer::IJSON_Clone(const qov::VJSONObject* object, qov::VJSONCloner& cloner, qov::VJSONValue& outValue,
                                   qov::VError& outError) const
{
    outError = qov::VE_OK;
    auto* zqCloner = dynamic_cast<VJSONClonerZq*>(&cloner);
    if (zqCloner != nullptr && zqCloner->ResolvesPointers()) {
        VDBLanguageContext* context = zqCloner->GetContext();
        outValue.SetUndefined();
        if (fKind == 1 && context != nullptr) {
            if (const champvar* stored = context->GetVariableValue(fScope, fName, fFrame); stored != nullptr) {
                if (CVToVJSONValue(*stored, outValue, PointerJSONOptions(context)) != 0)
                    outValue.SetUndefined();
            }
        }
        return qov::kJSONObject_Done;
    }
    qov::VJSONObject* copy = new qov::VJSONObject(const_cast<VZqPointer*>(this));
    outError = copy->CloneProperties(object, cloner);
    if (outError != qov::VE_OK) {
        copy->Release();
        return qov::kJSONObject_Failed;
    }
    outValue.SetObject(copy);
    copy->Release();
    return qov::kJSONObject_Done;
}

qov::OsType VZqPointer::IJSON_GetBinarySignature() const { return sSignature; }

void VZqPointer::IJSON_GetValueToWriteToBuffer(qov::VJSONValue& ioValue) const
{
    if (fKind == 1)
        ioValue.SetNull();
}

qov::sLONG VZqPointer::IJSON_WriteToBuffer(qov::VMemoryBuffer& ioBuffer, qov::VError& outError) const
{
    outError = qov::VE_OK;
    if (fKind == 1)
        return qov::kJSONObject_Failed;
    uint8_t bytes[14] = {6, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes[10] = uint8_t(uint16_t(fTable) & 0xFF);
    bytes[11] = uint8_t(uint16_t(fTable) >> 8);
    bytes[12] = uint8_t(uint16_t(fField) & 0xFF);
    bytes[13] = uint8_t(uint16_t(fField) >> 8);
    if (!ioBuffer.AddData(bytes, sizeof bytes)) {
        outError = qov::VE_JSON_BINARY_CANNOT_WRITE;
        return qov::kJSONObject_Failed;
    }
    return qov::kJSONObject_Done;
}

namespace {

// Field and table pointers come back from JSON buffers as soon as the language is linked in.
const bool sPointerBufferReaderRegistered = (VZqPointer::RegisterBufferReader(), true);

}  // namespace
