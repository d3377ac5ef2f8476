// Error codes of the JSON model (component 'qov ').
#pragma once

#include "platform/fundo/base/VError.h"

namespace qov {

// The text is no JSON; the error carries "line", "column" and "offset" (1-based) and "message".
constexpr VError VE_JSON_PARSE_ERROR = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1300);
// Objects and arrays nested deeper than the model accepts (see kJSONMaxDepth).
constexpr VError VE_JSON_TOO_DEEP = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1301);
// An object or array contains itself: it cannot be written or cloned.
constexpr VError VE_JSON_CYCLE = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1302);
// The binary form is damaged, truncated or of an unknown version.
constexpr VError VE_JSON_BINARY_BAD_DATA = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1303);
// A custom object of the binary form has a signature that no reader is registered for.
constexpr VError VE_JSON_BINARY_UNKNOWN_SIGNATURE = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1304);
// A custom object could not write itself into the binary form.
constexpr VError VE_JSON_BINARY_CANNOT_WRITE = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1305);
// A custom object refused an operation or failed while doing it.
constexpr VError VE_JSON_CUSTOM_OBJECT_FAILED = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1306);
// A file could not be read for parsing (the file error is raised before it).
constexpr VError VE_JSON_CANNOT_READ_FILE = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1307);

// Objects and arrays may nest this deep, counting the outermost as 1. Parsing, writing, cloning,
// comparing and the binary form all stop at it with VE_JSON_TOO_DEEP, so that no input can
// exhaust the stack of the task that handles it.
constexpr int kJSONMaxDepth = 512;

}  // namespace qov
