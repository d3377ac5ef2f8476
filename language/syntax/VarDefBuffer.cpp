// Variable definitions in value buffers.
#include "language/syntax/VarDefBuffer.h"

#include <cstring>

#include "language/values/ValueByteForm.h"

int16_t AddVarToBuff(buffertemp& buffer, const vardef& definition, const champvar* value, VDBLanguageContext* context)
{
    if (buffer.error != 0)
        return buffer.error;
    uint8_t flat[valuebytes::kMaxFlattenedName];
    int32_t written = 0;
    if (!valuebytes::FlattenName(context, definition.scope, definition.name, buffer.swap != 0, flat, written)) {
        buffer.error = kBufferErrEnd;
        return buffer.error;
    }
    AddToBuff(buffer, flat, written);
    AddByteToBuff(buffer, 0);
    AddLongToBuff(buffer, definition.first);
    AddLongToBuff(buffer, definition.second);
    if (value != nullptr)
        AddChampVarToBuff(buffer, *value, context);
    return buffer.error;
}

int16_t GetVarFromBuff(buffertemp& buffer, vardef& definition, champvar* value, VDBLanguageContext* context)
{
    if (value != nullptr) {
        value->typ = kCV_Undefined;
        value->flags = 0;
    }
    if (buffer.error != 0)
        return buffer.error;
    const uint8_t* at = GetBuffPtr(buffer) + GetBuffPos(buffer);
    const int32_t left = GetBuffRemaining(buffer);
    int32_t read = 0;
    bool named = false;
    if (context != nullptr) {
        named = context->UnflattenVariableName(at, uint32_t(left), &read, &definition.scope, definition.name,
                                               sizeof definition.name, buffer.swap != 0);
    } else if (left >= 3 && at[0] <= 3 && at[1] + 2 <= left) {
        definition.scope = at[0];
        std::memcpy(definition.name, at + 1, size_t(at[1]) + 1);
        read = at[1] + 2;
        named = true;
    }
    if (!named || read <= 0 || read > left) {
        buffer.error = kBufferErrEnd;
        return buffer.error;
    }
    buffer.readPos += read;
    int16_t error = 0;
    GetByteFromBuf(buffer, error);
    definition.first = GetLongFromBuf(buffer, error);
    definition.second = GetLongFromBuf(buffer, error);
    if (value != nullptr && buffer.error == 0)
        GetChampVarFromBuff(buffer, *value, context);
    return buffer.error;
}
