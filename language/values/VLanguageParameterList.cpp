// Parameter lists: typed access and the stream forms of whole lists, requests and replies.
#include "language/values/VLanguageParameterList.h"

#include <cstring>
#include <utility>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/text/NumberText.h"
#include "language/values/ArrayValues.h"
#include "language/values/BufferTemp.h"
#include "language/values/CVToVValue.h"
#include "language/values/ValueAssign.h"
#include "language/values/ValueJSON.h"
#include "language/values/VZqPointer.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/json/VJSONValue.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"

namespace {

constexpr qov::VError kListError = qov::MAKE_VERROR(qov::kCOMPONENT_TOOLBOX, 100);

// Moves value into target, converting to target's kind unless target is undefined. Texts become
// numbers by their digits when the assignment rules have no conversion for them.
bool ConvertInto(champvar& target, champvar& value)
{
    if (target.typ == kCV_Undefined || SameCVKind(target, value)) {
        effcv(target);
        copy2cv(value, target);
        value.typ = kCV_Undefined;
        return true;
    }
    if (copycv_adjustetype(value, target, true, true)) {
        effcv(value);
        return true;
    }
    qov::VString text;
    const bool numeric = IsAlphaKind(value.typ) && IsNumericalKind(target.typ) && CVToString(value, text);
    effcv(value);
    if (!numeric)
        return false;
    StCV number;
    number->typ = kCV_Real;
    number->real = EvalReal(text, u'.');
    return copycv_adjustetype(*number, target, true, true);
}

// The whole of a stream part of L bytes as a handle; 100 for a length beyond the stream.
qov::VError ReadPart(qov::VStream& stream, int32_t length, Handle& handle)
{
    handle = nullptr;
    if (length < 0 || length > stream.GetAvailableSize())
        return kListError;
    handle = nouvhandle(length);
    if (handle == nullptr)
        return kListError;
    const qov::VError err = length > 0 ? stream.GetData(*handle, qov::VSize(length)) : qov::VE_OK;
    if (err != qov::VE_OK)
        effhandle(&handle);
    return err;
}

qov::VError WritePart(qov::VStream& stream, int32_t count, buffertemp& buffer)
{
    if (buffer.error != 0)
        return kListError;
    stream.PutLong(count);
    stream.PutLong(GetBuffLen(buffer));
    return stream.PutData(GetBuffPtr(buffer), qov::VSize(GetBuffLen(buffer)));
}

// The parameter position a reply names: its decimal digits in order; each minus sign flips the sign.
int32_t PositionOfName(const uint8_t* name)
{
    int32_t n = 0;
    bool negative = false;
    for (int i = 1; i <= name[0]; ++i) {
        if (name[i] >= '0' && name[i] <= '9')
            n = n * 10 + (name[i] - '0');
        else if (name[i] == '-')
            negative = !negative;
        if (n > 100000000)
            return -1;
    }
    return negative ? -n : n;
}

}  // namespace

VLanguageParameterList::VLanguageParameterList(int32_t count, uint8_t kind)
{
    if (count <= 0)
        return;
    fValues = nouvhandle(int32_t(sizeof(champvar)) * count, 0);
    if (fValues == nullptr)
        return;
    fCount = count;
    champvar* values = GetValues();
    BuildEmptyCV(kind, 0, values[0]);
    for (int32_t i = 1; i < count; ++i)
        values[i].typ = kCV_Undefined;
}

VLanguageParameterList::~VLanguageParameterList()
{
    _Free();
}

void VLanguageParameterList::_Free()
{
    champvar* values = GetValues();
    for (int32_t i = 0; i < fCount; ++i)
        effcv(values[i]);
    effhandle(&fValues);
    fCount = 0;
}

void VLanguageParameterList::swap(VLanguageParameterList& other)
{
    std::swap(fValues, other.fValues);
    std::swap(fCount, other.fCount);
}

champvar* VLanguageParameterList::_At(int32_t index) const
{
    return index >= 0 && index < fCount ? GetValues() + index : nullptr;
}

bool VLanguageParameterList::_Put(int32_t index, champvar& value)
{
    champvar* target = _At(index);
    if (target == nullptr) {
        effcv(value);
        return false;
    }
    return ConvertInto(*target, value);
}

void VLanguageParameterList::SetBool(int32_t index, bool value)
{
    champvar v;
    v.typ = kCV_Boolean;
    v.flags = 0;
    v.boolean = value ? 1 : 0;
    _Put(index, v);
}

void VLanguageParameterList::SetLong(int32_t index, int32_t value)
{
    champvar v;
    v.typ = kCV_LongInt;
    v.flags = 0;
    v.longint = value;
    _Put(index, v);
}

void VLanguageParameterList::SetText(int32_t index, const qov::VString& text)
{
    champvar v;
    v.flags = 0;
    VStringToCV(text, v);
    _Put(index, v);
}

qov::VError VLanguageParameterList::SetVValue(int32_t index, const qov::VValueSingle& value)
{
    if (_At(index) == nullptr)
        return qov::VE_INVALID_PARAMETER;
    champvar v;
    v.flags = 0;
    if (VValueToCV(value, v) != 0) {
        effcv(v);
        return kListError;
    }
    return _Put(index, v) ? qov::VE_OK : qov::VE_INVALID_PARAMETER;
}

void VLanguageParameterList::SetJSONValue(int32_t index, const qov::VJSONValue& json, uint32_t options)
{
    champvar v;
    v.flags = 0;
    if (_At(index) == nullptr || VJSONValueToCV_uninitialized(json, v, options) != 0) {
        if (_At(index) != nullptr)
            effcv(v);
        return;
    }
    _Put(index, v);
}

void VLanguageParameterList::SetValue(int32_t index, champvar& value)
{
    champvar* target = _At(index);
    if (target == nullptr)
        return;
    effcv(*target);
    copy2cv(value, *target);
}

bool VLanguageParameterList::GetBool(int32_t index) const
{
    const champvar* v = _At(index);
    bool result = false;
    return v != nullptr && CVToBool(*v, result, true) && result;
}

int32_t VLanguageParameterList::GetLong(int32_t index) const
{
    const champvar* v = _At(index);
    int32_t result = 0;
    return v != nullptr && CVToLong(*v, result, true) ? result : 0;
}

void VLanguageParameterList::GetJSONValue(int32_t index, qov::VJSONValue& json, uint32_t options) const
{
    json.SetUndefined();
    const champvar* v = _At(index);
    if (v != nullptr && CVToVJSONValue(*v, json, options) != 0)
        json.SetUndefined();
}

qov::VError VLanguageParameterList::WriteToStream(qov::VStream& stream, VDBLanguageContext* context) const
{
    CBufferTemp buffer(stream.NeedSwap());
    for (int32_t i = 0; i < fCount; ++i)
        AddChampVarToBuff(buffer, GetValues()[i], context);
    return WritePart(stream, fCount, buffer);
}

qov::VError VLanguageParameterList::WriteParamsToStream(qov::VStream& stream, VDBLanguageContext* context) const
{
    CBufferTemp buffer(stream.NeedSwap());
    VSeenPointers seen;
    for (int32_t i = 1; i < fCount; ++i)
        AddChampVarToBuff_WithResolvedPointer(buffer, GetValues()[i], context, seen);
    return WritePart(stream, fCount, buffer);
}

qov::VError VLanguageParameterList::ReadFromStream(qov::VStream& stream)
{
    _Free();
    const int32_t count = stream.GetLong();
    const int32_t length = stream.GetLong();
    if (!stream.IsOK())
        return stream.GetError();
    if (count == 0)
        return qov::VE_OK;
    // Every value takes at least its kind byte.
    if (count < 0 || count > length)
        return kListError;
    Handle part = nullptr;
    qov::VError err = ReadPart(stream, length, part);
    if (err != qov::VE_OK)
        return err;
    VLanguageParameterList list(count);
    if (list.GetCount() != count) {
        effhandle(&part);
        return kListError;
    }
    CReadBufferHandle reader(part, stream.NeedSwap());
    for (int32_t i = 0; i < count && err == qov::VE_OK; ++i)
        if (GetChampVarFromBuff(reader, list.GetValues()[i], nullptr) != 0)
            err = kListError;
    effhandle(&part);
    if (err == qov::VE_OK)
        swap(list);
    return err;
}

qov::VError VLanguageParameterList::ReadResultFromStream(qov::VStream& stream)
{
    const int32_t length = stream.GetLong();
    if (!stream.IsOK())
        return stream.GetError();
    if (length == 0)
        return qov::VE_OK;
    Handle part = nullptr;
    const qov::VError err = ReadPart(stream, length, part);
    if (err != qov::VE_OK)
        return err;
    CReadBufferHandle reader(part, stream.NeedSwap());
    champvar value;
    const int16_t code = GetChampVarFromBuff(reader, value, nullptr);
    effhandle(&part);
    if (code != 0)
        return kListError;
    if (fCount > 0)
        ConvertInto(GetValues()[0], value);
    else
        effcv(value);
    return qov::VE_OK;
}

qov::VError VLanguageParameterList::ReadPointerValuesFromStream(qov::VStream& stream, VDBLanguageContext* context)
{
    const int32_t pairs = stream.GetLong();
    const int32_t length = stream.GetLong();
    if (!stream.IsOK())
        return stream.GetError();
    Handle part = nullptr;
    const qov::VError err = ReadPart(stream, length, part);
    if (err != qov::VE_OK)
        return err;
    CReadBufferHandle reader(part, stream.NeedSwap());
    for (int32_t p = 0; p < pairs; ++p) {
        uint8_t name[256];
        champvar value;
        if (GetStrFromBuf(reader, name) != 0 || GetChampVarFromBuff(reader, value, context) != 0)
            break;  // values that cannot be decoded end the reading
        const int32_t k = PositionOfName(name);
        VZqPointer* pointer = nullptr;
        if (k >= 1 && k < fCount)
            CVToPointer(GetValues()[k], pointer);
        uint8_t scope = 1;
        uint8_t varName[256];
        int32_t first = -1, second = -1;
        uint32_t frame = 0;
        champvar* stored = nullptr;
        if (pointer != nullptr && context != nullptr && pointer->IsVariablePointer() &&
            pointer->ResolveVariablePointer(context, scope, varName, first, second, frame))
            stored = context->GetVariableValue(scope, varName, frame);
        qov::ReleaseRefCountable(&pointer);
        if (stored == nullptr)
            effcv(value);
        else if (first < 0)
            ConvertInto(*stored, value);
        else if (IsArrayKind(stored->typ))
            SetArrayCVElem(*stored, first, second, value, kArraySetTakeOver | kArraySetConvert);
        else
            effcv(value);
    }
    effhandle(&part);
    return qov::VE_OK;
}
