// A variable's definition, and optionally its value, in a value buffer (BufferTemp.h):
//   the name as the language context flattens it (without one: the scope byte and the
//   length-prefixed name), one byte 0, the 32-bit first and second element indexes, then the value.
// A name that cannot be flattened, or read back, gives -1.
#pragma once

#include <cstdint>

#include "language/syntax/VarDef.h"
#include "language/values/BufferTemp.h"

int16_t AddVarToBuff(buffertemp& buffer, const vardef& definition, const champvar* value, VDBLanguageContext* context);
// On an error the value (when given) is undefined.
int16_t GetVarFromBuff(buffertemp& buffer, vardef& definition, champvar* value, VDBLanguageContext* context);
