// Field values and the engine's comparator.
#include "platform/dbzq/engine/VDBZqValues.h"

#include <cmath>

#include "platform/fundo/intl/VCollator.h"
#include "platform/fundo/intl/VCompareOptions.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"

namespace dbzq {

using namespace qov;

VValueSingle* NewFieldValue(const FieldDef& inField)
{
    VValueSingle* v = nullptr;
    switch (inField.GetValueKind()) {
        case VK_BOOLEAN: v = new VBoolean; break;
        case VK_WORD: v = new VWord; break;
        case VK_LONG: v = new VLong; break;
        case VK_LONG8: v = new VLong8; break;
        case VK_REAL: v = new VReal; break;
        case VK_FLOAT: v = new VFloat; break;
        case VK_TIME: v = new VTime; break;
        case VK_DURATION: v = new VDuration; break;
        case VK_STRING: v = new VString; break;
        case VK_BLOB: v = new VBlobWithPtr; break;
        default: v = new VEmpty; break;
    }
    v->SetNull(true);
    return v;
}

void MakeEmptyRow(const TableDef& inTable, RowValues& outRow)
{
    outRow.clear();
    outRow.resize(inTable.fFields.size());
    for (size_t i = 0; i < inTable.fFields.size(); ++i)
        outRow[i].reset(NewFieldValue(inTable.fFields[i]));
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
