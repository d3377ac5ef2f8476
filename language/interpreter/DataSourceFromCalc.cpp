// Data sources made from tokenised formulas.
#include "language/interpreter/DataSourceFromCalc.h"

#include <cstring>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/syntax/FormulaUtilities.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/text/LegacyCodePage.h"
#include "language/values/ArrayElements.h"
#include "language/values/ArrayStorage.h"
#include "language/values/ValueAssign.h"
#include "language/values/ValueJSON.h"
#include "language/values/ValueStream.h"
#include "language/values/VZqPointer.h"
#include "platform/fundo/json/VJSONArray.h"
#include "platform/fundo/json/VJSONObject.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/streams/VStream.h"

namespace {


void SetUndefined(champvar& value)
{
    std::memset(&value, 0, sizeof value);
    value.typ = kCV_Undefined;
}

bool IsVariableKind(uint8_t kind)
{
    return kind == variab || kind == localvar || kind == globglobvar;
}

// The formula read backwards from its last token.
class Reducer {
public:
    Reducer(VDBLanguageContext* context, calcrec formula, bool flag, uint32_t options, bool inContext,
            uint32_t stack, int16_t tableNumber = 0)
        : fContext(context), fFormula(formula), fFlag(flag), fOptions(options), fInContext(inContext), fStack(stack),
          fTableNumber(tableNumber)
    {
        int16_t position = 0;
        for (;;) {
            const int16_t start = position;
            champoper token;
            getchamp(formula, &token, position);
            if (token.kind == plusrien)
                break;
            fStarts.push_back(start);
        }
    }

    VDataSource* Reduce()
    {
        if (fStarts.empty())
            return _Expression(0, -1, fOptions);
        return _Reduce(0, int32_t(fStarts.size()) - 1, true);
    }

private:
    champoper _Token(int32_t i) const
    {
        champoper token;
        int16_t position = fStarts[size_t(i)];
        getchamp(fFormula, &token, position);
        return token;
    }

    VDataSource* _Reduce(int32_t first, int32_t last, bool top)
    {
        VDataSource* source = first <= last ? _ReduceRange(first, last, top) : nullptr;
        if (source == nullptr && top)
            source = _Expression(first, last, fOptions);
        return source;
    }

    VDataSource* _ReduceRange(int32_t first, int32_t last, bool top)
    {
        const champoper token = _Token(last);
        const bool alone = first == last;
        switch (token.kind) {
            case variab:
            case globglobvar:
                return alone ? new VDataSource_variable(fContext, token, fOptions) : nullptr;
            case localvar:
                return alone ? new VDataSource_variable(fContext, token, fOptions, fInContext ? fStack : 0) : nullptr;
            case xcritere: {
                if (!alone)
                    return nullptr;
                const int16_t field = token.GetWord(2);
                const int16_t table = token.GetWord(4);
                if (table <= 0 || field <= 0 || fContext == nullptr || !fContext->HasTableContext(table))
                    return nullptr;
                return new VDataSource_field(fContext, table, field, fOptions);
            }
            case parametre: {
                const int16_t n = token.GetWord(2);
                if (!alone || n < 0 || !fInContext || fContext == nullptr)
                    return nullptr;
                calcblock* block = fContext->GetCurrentBlock();
                return block != nullptr ? new VDataSource_parameter(block, n, fOptions) : nullptr;
            }
            case fonction:
            case xproc:
                return alone ? _Expression(first, last, fOptions) : nullptr;
            case parend: {
                if (top)
                    return nullptr;
                const int32_t open = _Matching(first, last, pareng, parend);
                if (open - 1 == first && open > first) {
                    const uint8_t kind = _Token(first).kind;
                    if (kind == fonction || kind == xproc)
                        return _Expression(first, last, fOptions);
                }
                return nullptr;
            }
            case rightbracket:
                return _Element(first, last, leftbracket, rightbracket, false);
            case tokenRightSubscript:
                return _Element(first, last, tokenLeftSubscript, tokenRightSubscript, true);
            case pointeur: {
                VDataSource* base = _Reduce(first, last - 1, false);
                if (base == nullptr)
                    return nullptr;
                return new VDataSource_pointer(fContext, base, fOptions);
            }
            case tokenMember: {
                VDataSource* base = _Reduce(first, last - 1, false);
                if (base == nullptr)
                    return nullptr;
                qov::VString name;
                TokenStringToVString(token.Bytes() + 2, name);
                return new VDataSource_member(base, name, fOptions);
            }
            default:
                return nullptr;
        }
    }

    // The position of the opening token that matches the closing one at last; -1 when none.
    int32_t _Matching(int32_t first, int32_t last, uint8_t opening, uint8_t closing) const
    {
        int32_t depth = 0;
        for (int32_t i = last; i >= first; --i) {
            const uint8_t kind = _Token(i).kind;
            if (kind == closing)
                ++depth;
            else if (kind == opening && --depth == 0)
                return i;
        }
        return -1;
    }

    VDataSource* _Element(int32_t first, int32_t last, uint8_t opening, uint8_t closing, bool subscript)
    {
        if (last - first >= 2 && _Token(last - 2).kind == opening) {
            const champoper inner = _Token(last - 1);
            if (inner.kind == constante && inner.At(2) == 1) {
                VDataSource* base = _Reduce(first, last - 3, false);
                if (base != nullptr)
                    return new VDataSource_element(base, int32_t(inner.GetReal()), nullptr, subscript, fOptions);
            } else if (!subscript && IsVariableKind(inner.kind) && last - 3 == first) {
                const champoper array = _Token(first);
                if (array.kind == inner.kind &&
                    CompareStringZq(array.Bytes() + 3, inner.Bytes() + 3, array.At(2), inner.At(2), false) == 0) {
                    VDataSource* base = _Reduce(first, first, false);
                    if (base != nullptr)
                        return new VDataSource_element(base, -2, nullptr, false, fOptions);
                }
            }
        }
        const int32_t open = _Matching(first, last, opening, closing);
        if (open < 0 || open + 1 >= last)
            return nullptr;
        VDataSource* index = _Expression(open + 1, last - 1, kDataSourceOptionReduced);
        if (index == nullptr)
            return nullptr;
        VDataSource* base = _Reduce(first, open - 1, false);
        if (base == nullptr) {
            index->Release();
            return nullptr;
        }
        return new VDataSource_element(base, 0, index, subscript, fOptions);
    }

    VDataSource* _Expression(int32_t first, int32_t last, uint32_t options)
    {
        VZqFormulaBuilder builder;
        for (int32_t i = first; i <= last; ++i)
            if (!builder.Put(_Token(i)))
                return nullptr;
        calcrec copy = builder.Create();
        if (copy == nullptr)
            return nullptr;
        return new VDataSource_expression(fContext, copy, fFlag, options, fInContext ? fStack : 0, fTableNumber);
    }

    VDBLanguageContext* fContext;
    calcrec fFormula;
    bool fFlag;
    uint32_t fOptions;
    bool fInContext;
    uint32_t fStack;
    int16_t fTableNumber;
    std::vector<int16_t> fStarts;
};

}  // namespace

// --- Expressions

VDataSource_expression::VDataSource_expression(VDBLanguageContext* context, calcrec formula, bool flag,
                                               uint32_t options, uint32_t stackStamp, int16_t tableNumber)
    : VDataSource(options), fContext(context), fFormula(formula), fFlag(flag), fStack(stackStamp),
      fTableNumber(tableNumber)
{
}

VDataSource_expression::~VDataSource_expression()
{
    DisposeFormula(fFormula);
}

int16_t VDataSource_expression::GetValue(champvar& value)
{
    SetUndefined(value);
    if (fContext == nullptr || fFormula == nullptr)
        return -1;
    champvar result;
    SetUndefined(result);
    int16_t code;
    if (fStack != 0) {
        // Bound to a frame: evaluated there while it is on the stack, with its locals; once its
        // method has ended nothing runs and the value is undefined.
        cctLink* frame = fContext->GetLinkByStackStamp(fStack);
        if (frame == nullptr)
            return 0;
        code = fContext->ExecuteFormulaInArbitraryStackFrame(frame, fFormula, &result);
    } else {
        code = fContext->ExecuteFormula(fFormula, fTableNumber, 0, &result);
    }
    if (code != 0) {
        DisposeCV(result);
        return kDataSourceEvaluationFailed;
    }
    value = result;
    value.flags = 0;
    return 0;
}

int16_t VDataSource_expression::SetValue(champvar&, uint32_t)
{
    return kStatusNotAssignable;
}

uint32_t VDataSource_expression::GetStamp()
{
    champvar value;
    GetValue(value);
    qov::VPtrStream stream;
    stream.OpenWriting();
    WriteChampVarToStream(stream, value, fContext);
    stream.CloseWriting();
    DisposeCV(value);
    std::string bytes(static_cast<const char*>(stream.GetDataPtr()), stream.GetDataSize());
    if (fSeen && bytes != fLastSeen)
        TouchStamp();
    fLastSeen = std::move(bytes);
    fSeen = true;
    return fStamp;
}

// --- Elements

VDataSource_element::VDataSource_element(VDataSource* base, int32_t index, VDataSource* indexSource,
                                         bool subscript, uint32_t options)
    : VDataSource(options), fBase(base, false), fIndexSource(indexSource, false), fIndex(index), fSubscript(subscript)
{
}

int16_t VDataSource_element::_Index(const champvar& array, int32_t& n)
{
    n = fIndex;
    if (fIndexSource) {
        const int16_t status = fIndexSource->GetLong(n);
        if (status != 0)
            return status;
    } else if (fIndex == -2) {
        n = GetArrayCurrentIndex(array);
    }
    return 0;
}

int16_t VDataSource_element::GetValue(champvar& value)
{
    SetUndefined(value);
    champvar array;
    int16_t status = fBase->GetValue(array);
    if (status != 0)
        return status;
    int32_t n = 0;
    status = _Index(array, n);
    if (status == 0) {
        if (array.typ == kCV_Collection) {
            qov::VJSONArray* collection = nullptr;
            status = fBase->RetainJSONArray(collection);
            if (status == 0 && collection != nullptr) {
                if (n < 0 || size_t(n) >= collection->GetCount())
                    status = kStatusOutOfRange;
                else
                    status = VJSONValueToCV_uninitialized(collection->GetAt(size_t(n)), value, 0);
            }
            qov::ReleaseRefCountable(&collection);
        } else {
            status = GetArrayCVElem(array, n, value);
        }
    }
    DisposeCV(array);
    return status;
}

uint32_t VDataSource_element::GetStamp()
{
    return fBase->GetStamp() + (fIndexSource ? fIndexSource->GetStamp() : 0) + fStamp;
}

int16_t VDataSource_element::SetValue(champvar& value, uint32_t options)
{
    champvar* cell = fBase->GetCell();
    if (cell == nullptr)
        return kStatusNotAssignable;
    int32_t n = 0;
    int16_t status = _Index(*cell, n);
    if (status != 0)
        return status;
    if (cell->typ == kCV_Collection) {
        qov::VJSONArray* collection = nullptr;
        status = fBase->RetainJSONArray(collection);
        if (status == 0 && collection != nullptr) {
            qov::VJSONValue json;
            status = CVToVJSONValue(value, json, 0);
            if (status == 0 && (n < 0 || !collection->SetAt(size_t(n), json)))
                status = kStatusOutOfRange;
        }
        qov::ReleaseRefCountable(&collection);
    } else {
        status = SetArrayCVElem(*cell, n, value);
    }
    if (status == 0) {
        fBase->CellChanged();
        if ((options & kSetValueMove) != 0)
            DisposeCV(value);
    }
    return status;
}

// --- Dereferenced pointers

VDataSource_pointer::VDataSource_pointer(VDBLanguageContext* context, VDataSource* base, uint32_t options)
    : VDataSource(options), fContext(context), fBase(base, false)
{
}

VDataSource* VDataSource_pointer::_Target()
{
    qov::VRefPtr<VZqPointer> pointer;
    if (fBase->GetPointer(pointer) != 0 || !pointer)
        return nullptr;
    return CreateDataSourceFromPointer(fContext, pointer.Get());
}

int16_t VDataSource_pointer::GetValue(champvar& value)
{
    qov::VRefPtr<VDataSource> target(_Target(), false);
    if (!target) {
        SetUndefined(value);
        return kStatusNotConvertible;
    }
    return target->GetValue(value);
}

int16_t VDataSource_pointer::SetValue(champvar& value, uint32_t options)
{
    qov::VRefPtr<VDataSource> target(_Target(), false);
    if (!target)
        return kStatusNotAssignable;  // it designates nothing that could be written
    const int16_t status = target->SetValue(value, options);
    if (status == 0)
        TouchStamp();
    return status;
}

uint32_t VDataSource_pointer::GetStamp()
{
    qov::VRefPtr<VDataSource> target(_Target(), false);
    return target ? target->GetStamp() + fStamp : fStamp;
}

// --- Members

VDataSource_member::VDataSource_member(VDataSource* base, const qov::VString& name, uint32_t options)
    : VDataSource(options), fBase(base, false), fName(name)
{
}

int16_t VDataSource_member::GetValue(champvar& value)
{
    SetUndefined(value);
    qov::VJSONObject* object = nullptr;
    int16_t status = fBase->RetainJSONObject(object);
    if (status == 0 && object == nullptr)
        status = -2;
    if (status == 0)
        status = VJSONValueToCV_uninitialized(object->GetProperty(fName), value, 0);
    qov::ReleaseRefCountable(&object);
    return status;
}

int16_t VDataSource_member::SetValue(champvar& value, uint32_t options)
{
    qov::VJSONObject* object = nullptr;
    int16_t status = fBase->RetainJSONObject(object);
    if (status == 0 && object == nullptr)
        status = -2;
    if (status == 0) {
        qov::VJSONValue json;
        status = CVToVJSONValue(value, json, 0);
        if (status == 0 && !object->SetProperty(fName, json))
            status = -3;
    }
    qov::ReleaseRefCountable(&object);
    if (status == 0) {
        TouchStamp();
        if ((options & kSetValueMove) != 0)
            DisposeCV(value);
    }
    return status;
}

// --- Reductions

VDataSource* CreateDataSourceFromCalc(VDBLanguageContext* context, calcrec formula, bool flag, uint32_t options,
                                      int16_t tableNumber)
{
    if (formula == nullptr)
        return nullptr;
    return Reducer(context, formula, flag, options, false, 0, tableNumber).Reduce();
}

VDataSource* CreateDataSourceFromCalcInContext(VDBLanguageContext* context, calcrec formula, bool flag,
                                               uint32_t stackStamp, uint32_t options)
{
    if (formula == nullptr)
        return nullptr;
    return Reducer(context, formula, flag, options, true, stackStamp).Reduce();
}

VDataSource* CreateDataSourceFromPointer(VDBLanguageContext* context, VZqPointer* pointer)
{
    if (pointer == nullptr || context == nullptr)
        return nullptr;
    const uint32_t options = kDataSourceOptionReduced;
    if (pointer->IsVariablePointer()) {
        uint8_t scope = 1;
        champoper token{};
        int32_t first = -1, second = -1;
        uint32_t frame = 0;
        if (!pointer->ResolveVariablePointer(context, scope, token.Bytes() + 2, first, second, frame))
            return nullptr;
        token.kind = scope == 0 ? localvar : (scope == 2 ? globglobvar : variab);
        VDataSource* source = new VDataSource_variable(context, token, options, frame);
        if (first >= 0 || first == -2)
            source = new VDataSource_element(source, first, nullptr, false, options);
        if (second >= 0)
            source = new VDataSource_element(source, second, nullptr, false, options);
        return source;
    }
    int16_t table = 0, field = 0;
    if (!pointer->ResolveFieldPointer(table, field) || field <= 0 || !context->HasTableContext(table))
        return nullptr;
    return new VDataSource_field(context, table, field, options);
}

VDataSource* CreateDataSourceFromParam(runtimezqLink& link)
{
    VDBLanguageContext* context = link.GetContext();
    if (context == nullptr)
        return nullptr;
    qov::VString text;
    GetStringParam(link, 1, text);
    calcrec formula = wTokenize(nullptr, text, context->GetDatabase(), false, false);
    if (formula == nullptr)
        return nullptr;
    VDataSource* source =
        CreateDataSourceFromCalcInContext(context, formula, true, context->GetCurrentStackStamp(), 260);
    DisposeFormula(formula);
    return source;
}

VDataSource* CreateDataSourceFromPointerParam(runtimezqLink& link, int32_t n)
{
    if (n < 1 || n > link.fCount)
        return nullptr;
    qov::VRefPtr<VZqPointer> pointer(RetainPointerParam(link, n), qov::VRefPtr<VZqPointer>::AdoptTag{});
    return pointer ? CreateDataSourceFromPointer(link.GetContext(), pointer.Get()) : nullptr;
}
