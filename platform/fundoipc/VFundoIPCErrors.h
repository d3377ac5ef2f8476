// Error codes of the inter-process toolbox (component 'qipc'): components, launcher and signals.
#pragma once

#include "platform/fundo/base/VError.h"

namespace qov {

constexpr OsType kCOMPONENT_FUNDOIPC = 'qipc';

// Components.
constexpr VError VE_COMPONENT_BAD_TYPE = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 1);           // type 0 or no creator
constexpr VError VE_COMPONENT_ALREADY_REGISTERED = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 2);
constexpr VError VE_COMPONENT_NOT_REGISTERED = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 3);
constexpr VError VE_COMPONENT_LIBRARY_NOT_FOUND = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 4);  // parameter "path"

// Process launcher. Start failures keep the system's errno as the native error.
constexpr VError VE_PROCESS_NO_PROGRAM = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 100);
constexpr VError VE_PROCESS_ALREADY_RUNNING = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 101);
constexpr VError VE_PROCESS_CANNOT_START = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 102);      // parameter "path"
constexpr VError VE_PROCESS_BAD_ARGUMENT = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 103);      // a zero character, or a bad variable name
constexpr VError VE_PROCESS_BAD_COMMAND_LINE = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 104);  // unbalanced quotes
constexpr VError VE_PROCESS_NOT_STARTED = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 105);
constexpr VError VE_PROCESS_TIMEOUT = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 106);           // the child outlived the wait
constexpr VError VE_PROCESS_CANNOT_WRITE = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 107);      // its standard input is closed
constexpr VError VE_PROCESS_CANNOT_KILL = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 108);
constexpr VError VE_PROCESS_CANNOT_CREATE_PIPE = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 109);

// Signals.
constexpr VError VE_SIGNAL_CANNOT_INSTALL = MAKE_VERROR(kCOMPONENT_FUNDOIPC, 200);

}  // namespace qov
