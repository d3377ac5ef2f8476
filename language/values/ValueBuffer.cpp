// Language values, JSON values and parameter values with resolved pointers in a byte buffer.
#include <cstdio>

#include "language/values/ArrayValues.h"
#include "language/values/BufferTemp.h"
#include "language/values/CVToVValue.h"
#include "language/values/ValueByteForm.h"
#include "language/values/VZqPointer.h"

bool IsBufferArrayKind(uint8_t kind)
{
    switch (kind) {
        case kCV_Array2D: case kCV_RealArray: case kCV_IntegerArray: case kCV_LongArray: case kCV_DateArray:
        case kCV_TextArray: case kCV_PictureArray: case kCV_StringArray: case kCV_BooleanArray:
        case kCV_BlobArray: case kCV_TimeArray: case kCV_UnicodeTextArray: case kCV_ObjectArray:
            return true;
        default:
            return false;
    }
}

int16_t AddChampVarToBuff(buffertemp& buffer, const champvar& value, VDBLanguageContext* context)
{
    return valuebytes::WriteValue(buffer, value, context);
}

int16_t GetChampVarFromBuff(buffertemp& buffer, champvar& value, VDBLanguageContext* context)
{
    return valuebytes::ReadValue(buffer, value, context);
}

int16_t AddJSONValueToBuff(buffertemp& buffer, const qov::VJSONValue& json)
{
    return valuebytes::WriteJSON(buffer, json);
}

int16_t GetJSONValueFromBuff(buffertemp& buffer, qov::VJSONValue& json)
{
    return valuebytes::ReadJSON(buffer, json);
}

int16_t AddChampVarToBuff_WithResolvedPointer(buffertemp& buffer, const champvar& value, VDBLanguageContext* context,
                                              VSeenPointers& seen)
{
    VZqPointer* pointer = nullptr;
    CVToPointer(value, pointer);
    qov::VRefPtr<VZqPointer> held(pointer, false);
    if (pointer == nullptr || !pointer->IsVariablePointer()) {
        seen.emplace_back();
        AddChampVarToBuff(buffer, value, context);
        if (value.typ == kCV_LegacyPointer || value.typ == kCV_Pointer)
            AddByteToBuff(buffer, kCV_Undefined);
        return buffer.error;
    }
    size_t n = 0;
    for (size_t i = 0; i < seen.size() && n == 0; ++i)
        if (seen[i] && VZqPointer::Equal(context, seen[i].Get(), pointer))
            n = i + 1;
    const bool first = n == 0;
    if (first) {
        seen.push_back(held);
        n = seen.size();
    } else {
        seen.emplace_back();
    }
    char name[24];
    const int length = std::snprintf(name, sizeof name, "p%d", int(n));
    AddByteToBuff(buffer, kCV_Pointer);
    AddByteToBuff(buffer, 1);
    AddLongToBuff(buffer, -1);
    AddLongToBuff(buffer, -1);
    AddLongToBuff(buffer, length + 2);
    AddByteToBuff(buffer, 0);
    AddByteToBuff(buffer, uint8_t(length));
    AddToBuff(buffer, name, length);
    if (!first)
        return AddByteToBuff(buffer, kCV_Undefined);

    // The variable's current value, so that the receiver can rebuild it.
    uint8_t scope = 1;
    uint8_t varName[256];
    int32_t index = -1, column = -1;
    uint32_t frame = 0;
    const champvar* stored = nullptr;
    if (context != nullptr && pointer->ResolveVariablePointer(context, scope, varName, index, column, frame))
        stored = context->GetVariableValue(scope, varName, frame);
    if (stored == nullptr)
        return AddByteToBuff(buffer, kCV_Undefined);
    if (index < 0)
        return AddChampVarToBuff(buffer, *stored, context);
    champvar element;
    bool mustFree = false;
    if (!IsArrayKind(stored->typ) || GetArrayCVElem(*stored, index, column, element, mustFree, false) != 0)
        return AddByteToBuff(buffer, kCV_Undefined);
    AddChampVarToBuff(buffer, element, context);
    if (mustFree)
        DisposeCV(element);
    return buffer.error;
}
