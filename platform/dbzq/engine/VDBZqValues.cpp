// Field values and the engine's comparator.
#include "platform/dbzq/engine/VDBZqValues.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VCompareOptions.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"

namespace dbzq {

using namespace qov;

// Calls inDo with a null pointer to the class of value a field of the kind holds.
template <class Do>
static auto ValuesWithFieldClass(uWORD inKind, Do&& inDo)
{
    switch (inKind) {
        case VK_BOOLEAN: return inDo(static_cast<VBoolean*>(nullptr));
        case VK_WORD: return inDo(static_cast<VWord*>(nullptr));
        case VK_LONG: return inDo(static_cast<VLong*>(nullptr));
        case VK_LONG8: return inDo(static_cast<VLong8*>(nullptr));
        case VK_REAL: return inDo(static_cast<VReal*>(nullptr));
        case VK_FLOAT: return inDo(static_cast<VFloat*>(nullptr));
        case VK_TIME: return inDo(static_cast<VTime*>(nullptr));
        case VK_DURATION: return inDo(static_cast<VDuration*>(nullptr));
        case VK_STRING: return inDo(static_cast<VString*>(nullptr));
        case VK_BLOB: return inDo(static_cast<VBlobWithPtr*>(nullptr));
        default: return inDo(static_cast<VEmpty*>(nullptr));
    }
}

VValueSingle* NewFieldValue(const FieldDef& inField)
{
    VValueSingle* v = ValuesWithFieldClass(inField.GetValueKind(), [](auto* inClass) -> VValueSingle* {
        return new std::remove_pointer_t<decltype(inClass)>;
    });
    v->SetNull(true);
    return v;
}

VValueSingle& FieldValueSlot(const FieldDef& inField, std::unique_ptr<VValueSingle>& ioSlot)
{
    // Blobs are not reused: they may be large, and are rarely many.
    const uWORD kind = inField.GetValueKind();
    const bool reusable = ioSlot != nullptr && kind != VK_BLOB &&
                          ValuesWithFieldClass(kind, [&](auto* inClass) {
                              return typeid(*ioSlot) == typeid(std::remove_pointer_t<decltype(inClass)>);
                          });
    if (!reusable)
        ioSlot.reset(NewFieldValue(inField));
    return *ioSlot;
}

void MakeEmptyRow(const TableDef& inTable, RowValues& ioRow)
{
    ioRow.resize(inTable.fFields.size());
    for (size_t i = 0; i < ioRow.size(); ++i)
        FieldValueSlot(inTable.fFields[i], ioRow[i]).SetNull(true);
}

void TrimRowForReuse(RowValues& ioRow)
{
    constexpr VIndex kLongText = 1024;
    for (auto& value : ioRow) {
        if (value == nullptr)
            continue;
        if (value->GetValueKind() == VK_BLOB)
            value.reset();
        else if (value->GetValueKind() == VK_STRING && static_cast<VString*>(value.get())->GetCapacity() > kLongText)
            value->SetNull(true);
    }
}

void CopyRow(const RowValues& inRow, RowValues& outRow)
{
    outRow.clear();
    outRow.resize(inRow.size());
    for (size_t i = 0; i < inRow.size(); ++i)
        outRow[i].reset(inRow[i] ? inRow[i]->Clone() : nullptr);
}

void FitRow(const TableDef& inTable, RowValues& ioRow)
{
    size_t old = ioRow.size();
    ioRow.resize(inTable.fFields.size());
    for (size_t i = old; i < ioRow.size(); ++i)
        ioRow[i].reset(NewFieldValue(inTable.fFields[i]));
}

// --- Packed rows

static size_t ValuesAlign4(size_t inOffset) { return (inOffset + 3) & ~size_t(3); }

// The packed form of one value, its payload left where it lives (a blob of another kind than
// VBlobWithPtr is copied into ioScratch).
static PackedValue ValuesToPacked(const VValueSingle* inValue, std::vector<uBYTE>& ioScratch)
{
    PackedValue packed;
    if (inValue == nullptr || inValue->IsNull())
        return packed;
    switch (inValue->GetValueKind()) {
        case VK_REAL:
        case VK_FLOAT:
            packed.fTag = PackedValue::kReal;
            packed.fReal = inValue->GetReal();
            break;
        case VK_STRING: {
            auto* text = static_cast<const VString*>(inValue);
            packed.fTag = PackedValue::kText;
            packed.fData = text->GetCPointer();
            packed.fSize = uLONG(text->GetLength());
            break;
        }
        case VK_BLOB: {
            packed.fTag = PackedValue::kBlob;
            if (auto* blob = dynamic_cast<const VBlobWithPtr*>(inValue)) {
                packed.fData = blob->GetDataPtr();
                packed.fSize = uLONG(blob->GetSize());
            } else {
                auto* other = static_cast<const VBlob*>(inValue);
                ioScratch.resize(other->GetSize());
                other->GetData(ioScratch.data(), ioScratch.size());
                packed.fData = ioScratch.data();
                packed.fSize = uLONG(ioScratch.size());
            }
            break;
        }
        case VK_TIME:
            packed.fTag = PackedValue::kInteger;
            packed.fInteger = static_cast<const VTime*>(inValue)->GetMilliseconds();
            break;
        case VK_DURATION:
            packed.fTag = PackedValue::kInteger;
            packed.fInteger = static_cast<const VDuration*>(inValue)->ConvertToMilliseconds();
            break;
        default:
            packed.fTag = PackedValue::kInteger;
            packed.fInteger = inValue->GetLong8();
            break;
    }
    return packed;
}

static size_t ValuesPackedSize(size_t inOffset, const PackedValue& inValue)
{
    size_t offset = inOffset + 1;
    switch (inValue.fTag) {
        case PackedValue::kInteger:
        case PackedValue::kReal: return offset + 8;
        case PackedValue::kText: return ValuesAlign4(offset) + 4 + size_t(inValue.fSize) * sizeof(UniChar);
        case PackedValue::kBlob: return ValuesAlign4(offset) + 4 + inValue.fSize;
        default: return offset;
    }
}

size_t PackedRowSize(const RowValues& inRow)
{
    std::vector<uBYTE> scratch;
    size_t size = 4;
    for (const auto& value : inRow)
        size = ValuesPackedSize(size, ValuesToPacked(value.get(), scratch));
    return size;
}

void PackRow(const RowValues& inRow, uBYTE* outBytes)
{
    std::vector<uBYTE> scratch;
    uLONG count = uLONG(inRow.size());
    std::memcpy(outBytes, &count, 4);
    size_t offset = 4;
    for (const auto& value : inRow) {
        PackedValue packed = ValuesToPacked(value.get(), scratch);
        outBytes[offset++] = packed.fTag;
        switch (packed.fTag) {
            case PackedValue::kInteger:
                std::memcpy(outBytes + offset, &packed.fInteger, 8);
                offset += 8;
                break;
            case PackedValue::kReal:
                std::memcpy(outBytes + offset, &packed.fReal, 8);
                offset += 8;
                break;
            case PackedValue::kText:
            case PackedValue::kBlob: {
                size_t aligned = ValuesAlign4(offset);
                std::memset(outBytes + offset, 0, aligned - offset);
                offset = aligned;
                std::memcpy(outBytes + offset, &packed.fSize, 4);
                offset += 4;
                size_t bytes = packed.fTag == PackedValue::kText ? size_t(packed.fSize) * sizeof(UniChar) : packed.fSize;
                if (bytes)
                    std::memcpy(outBytes + offset, packed.fData, bytes);
                offset += bytes;
                break;
            }
            default: break;
        }
    }
}

PackedRowReader::PackedRowReader(const uBYTE* inBytes) : fBase(inBytes)
{
    if (inBytes)
        std::memcpy(&fCount, inBytes, 4);
}

bool PackedRowReader::Next(PackedValue& outValue)
{
    if (fRead >= fCount)
        return false;
    ++fRead;
    outValue = PackedValue();
    outValue.fTag = PackedValue::Tag(fBase[fOffset++]);
    switch (outValue.fTag) {
        case PackedValue::kInteger:
            std::memcpy(&outValue.fInteger, fBase + fOffset, 8);
            fOffset += 8;
            break;
        case PackedValue::kReal:
            std::memcpy(&outValue.fReal, fBase + fOffset, 8);
            fOffset += 8;
            break;
        case PackedValue::kText:
        case PackedValue::kBlob:
            fOffset = ValuesAlign4(fOffset);
            std::memcpy(&outValue.fSize, fBase + fOffset, 4);
            fOffset += 4;
            outValue.fData = fBase + fOffset;
            fOffset += outValue.fTag == PackedValue::kText ? size_t(outValue.fSize) * sizeof(UniChar) : outValue.fSize;
            break;
        default: break;
    }
    return true;
}

void UnpackValue(const PackedValue& inValue, VValueSingle& ioValue)
{
    if (inValue.fTag == PackedValue::kNull) {
        ioValue.SetNull(true);
        return;
    }
    sLONG8 integer = inValue.fTag == PackedValue::kReal ? sLONG8(inValue.fReal) : inValue.fInteger;
    switch (ioValue.GetValueKind()) {
        case VK_REAL:
        case VK_FLOAT:
            ioValue.FromReal(inValue.fTag == PackedValue::kReal ? inValue.fReal : Real(inValue.fInteger));
            break;
        case VK_STRING:
            if (inValue.fTag == PackedValue::kText)
                static_cast<VString&>(ioValue).FromUniChars(static_cast<const UniChar*>(inValue.fData),
                                                            VIndex(inValue.fSize));
            else if (inValue.fTag == PackedValue::kReal)
                ioValue.FromReal(inValue.fReal);
            else
                ioValue.FromLong8(integer);
            break;
        case VK_BLOB:
            if (inValue.fTag == PackedValue::kText || inValue.fTag == PackedValue::kBlob)
                static_cast<VBlob&>(ioValue).SetData(
                    inValue.fData, VSize(inValue.fTag == PackedValue::kText ? inValue.fSize * sizeof(UniChar)
                                                                            : inValue.fSize));
            break;
        case VK_TIME: static_cast<VTime&>(ioValue).FromMilliseconds(integer); break;
        case VK_DURATION: static_cast<VDuration&>(ioValue).FromNbMilliseconds(integer); break;
        case VK_BOOLEAN: ioValue.FromBoolean(integer != 0); break;
        default: ioValue.FromLong8(integer); break;
    }
    ioValue.SetNull(false);
}

void UnpackRow(const TableDef& inTable, const uBYTE* inBytes, RowValues& outRow)
{
    MakeEmptyRow(inTable, outRow);
    PackedRowReader reader(inBytes);
    PackedValue packed;
    for (size_t i = 0; reader.Next(packed); ++i)
        if (i < outRow.size())
            UnpackValue(packed, *outRow[i]);
}

void UnpackField(const uBYTE* inBytes, sLONG inFieldNum, VValueSingle& ioValue)
{
    PackedRowReader reader(inBytes);
    PackedValue packed;
    for (sLONG n = 1; reader.Next(packed); ++n)
        if (n == inFieldNum) {
            UnpackValue(packed, ioValue);
            return;
        }
    ioValue.SetNull(true);
}

VDBZqComparator::VDBZqComparator(VIntlMgr* inIntlMgr)
{
    fIntlMgr = inIntlMgr ? RetainRefCountable(inIntlMgr) : RetainRefCountable(VIntlMgr::GetDefaultMgr());
    fCollator = RetainRefCountable(fIntlMgr->GetCollator());
}

VDBZqComparator::~VDBZqComparator()
{
    ReleaseRefCountable(&fCollator);
    ReleaseRefCountable(&fIntlMgr);
}

UniChar VDBZqComparator::GetWildChar() const { return fCollator->GetWildChar(); }

int VDBZqComparator::CompareTexts(const UniChar* a, VIndex lenA, const UniChar* b, VIndex lenB, bool inDiacritical) const
{
    CompareResult r = fCollator->CompareString(a, lenA, b, lenB, inDiacritical);
    return r == CR_SMALLER ? -1 : (r == CR_BIGGER ? 1 : 0);
}

static bool ValuesIsTextKind(const VValueSingle* v) { return v->GetValueKind() == VK_STRING; }

static bool ValuesIsIntegerKind(ValueKind k)
{
    return k == VK_BOOLEAN || k == VK_BYTE || k == VK_WORD || k == VK_LONG || k == VK_LONG8 || k == VK_TIME ||
           k == VK_DURATION || k == VK_SUBTABLE_KEY;
}

int VDBZqComparator::Compare(const VValueSingle* a, const VValueSingle* b, bool inDiacritical) const
{
    bool nullA = a == nullptr || a->IsNull();
    bool nullB = b == nullptr || b->IsNull();
    if (nullA || nullB)
        return nullA == nullB ? 0 : (nullA ? -1 : 1);
    ValueKind ka = a->GetValueKind(), kb = b->GetValueKind();
    if (ValuesIsTextKind(a) || ValuesIsTextKind(b)) {
        VString ta, tb;
        const VString* pa = ka == VK_STRING ? static_cast<const VString*>(a) : (a->GetString(ta), &ta);
        const VString* pb = kb == VK_STRING ? static_cast<const VString*>(b) : (b->GetString(tb), &tb);
        return CompareTexts(pa->GetCPointer(), pa->GetLength(), pb->GetCPointer(), pb->GetLength(), inDiacritical);
    }
    if (ka == VK_BLOB || kb == VK_BLOB || ka == VK_UUID || kb == VK_UUID) {
        CompareResult r = a->CompareTo(*b, true);
        return r == CR_SMALLER ? -1 : (r == CR_BIGGER ? 1 : 0);
    }
    if (ValuesIsIntegerKind(ka) && ValuesIsIntegerKind(kb)) {
        sLONG8 x = a->GetLong8(), y = b->GetLong8();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    Real x = a->GetReal(), y = b->GetReal();
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool VDBZqComparator::EqualLike(const VString& inText, const VString& inPattern, bool inDiacritical) const
{
    return fCollator->EqualString_Like(inText.GetCPointer(), inText.GetLength(), inPattern.GetCPointer(),
                                       inPattern.GetLength(), inDiacritical);
}

bool VDBZqComparator::ContainsKeyword(const VString& inText, const VString& inWord, bool inDiacritical) const
{
    VCompareOptions options;
    options.SetIntlManager(fIntlMgr);
    options.SetDiacritical(inDiacritical);
    options.SetLike(inWord.FindUniChar(GetWildChar()) > 0);
    return fIntlMgr->FindWord(inText, inWord, options);
}

bool VDBZqComparator::Match(const VValueSingle* inFieldValue, DBZq_Comparison inComparison, const VValueSingle& inValue,
                            bool inDiacritical) const
{
    bool isNull = inFieldValue == nullptr || inFieldValue->IsNull();
    switch (inComparison) {
        case DBZq_IsNull: return isNull;
        case DBZq_IsNotNull: return !isNull;
        default: break;
    }
    // A null field satisfies no comparison with a value (not even "not equal").
    if (isNull || inValue.IsNull())
        return false;
    bool text = inFieldValue->GetValueKind() == VK_STRING;
    switch (inComparison) {
        case DBZq_Equal: return Compare(inFieldValue, &inValue, inDiacritical) == 0;
        case DBZq_NotEqual: return Compare(inFieldValue, &inValue, inDiacritical) != 0;
        case DBZq_EqualLike:
        case DBZq_NotEqualLike: {
            bool equal;
            if (text) {
                VString pattern;
                inValue.GetString(pattern);
                equal = pattern.FindUniChar(GetWildChar()) > 0
                            ? EqualLike(*static_cast<const VString*>(inFieldValue), pattern, inDiacritical)
                            : Compare(inFieldValue, &inValue, inDiacritical) == 0;
            } else {
                equal = Compare(inFieldValue, &inValue, inDiacritical) == 0;
            }
            return inComparison == DBZq_EqualLike ? equal : !equal;
        }
        case DBZq_Greater: return Compare(inFieldValue, &inValue, inDiacritical) > 0;
        case DBZq_GreaterOrEqual: return Compare(inFieldValue, &inValue, inDiacritical) >= 0;
        case DBZq_Lower: return Compare(inFieldValue, &inValue, inDiacritical) < 0;
        case DBZq_LowerOrEqual: return Compare(inFieldValue, &inValue, inDiacritical) <= 0;
        case DBZq_ContainsKeyword: {
            if (!text)
                return false;
            VString word;
            inValue.GetString(word);
            return ContainsKeyword(*static_cast<const VString*>(inFieldValue), word, inDiacritical);
        }
        default: return false;
    }
}

void VDBZqComparator::GetTextSortKey(const VString& inText, bool inDiacritical, std::string& outKey) const
{
    fCollator->GetSortKey(inText.GetCPointer(), inText.GetLength(), inDiacritical, outKey);
}

}  // namespace dbzq
