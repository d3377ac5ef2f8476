// Error codes: a four-character component signature in the high 32 bits and a number below it.
#pragma once

#include "platform/fundo/base/Types.h"

namespace qov {

using VError = uLONG8;

constexpr VError VE_OK = 0;

constexpr VError MAKE_VERROR(OsType component, sLONG number)
{
    return (VError(component) << 32) | VError(uLONG(number));
}

constexpr OsType COMPONENT_FROM_VERROR(VError err) { return OsType(err >> 32); }
constexpr sLONG ERRCODE_FROM_VERROR(VError err) { return sLONG(uLONG(err & 0xFFFFFFFFu)); }
constexpr bool IS_NATIVE_VERROR(VError err) { return COMPONENT_FROM_VERROR(err) == 0; }

// The toolbox's own component.
constexpr OsType kCOMPONENT_TOOLBOX = 'qov ';

// The most common toolbox codes; the full list is in platform/fundo/errors/VToolboxErrors.h.
// The numbers are the ones the system's code tests ('qov ' 6 is "user stopped", not a bad argument).
constexpr VError VE_UNKNOWN_ERROR = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1);
constexpr VError VE_UNIMPLEMENTED = MAKE_VERROR(kCOMPONENT_TOOLBOX, 2);
constexpr VError VE_INVALID_PARAMETER = MAKE_VERROR(kCOMPONENT_TOOLBOX, 3);
constexpr VError VE_MEMORY_FULL = MAKE_VERROR(kCOMPONENT_TOOLBOX, 100);

}  // namespace qov
