// Calls of project methods and plug-in commands from expressions, and parameter references in
// command arguments.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"

class calculLink;
struct champoper;
namespace qov {
class VString;
}

// Runs the project method of that name with the arguments that follow in parentheses (each
// evaluated into a value of its own: the method gets copies; a pointer gives it the caller's
// variable); result receives $0, undefined when the method sets none. Returns the run's error code
// (the caller makes it the context's error). Arguments are read until the first error; a null
// argument raises 84 and the method does not run.
int16_t CallProjectMethod(const qov::VString& name, champvar& result, calculLink* link);

// Calls the plug-in command the token names (a name, or a coded plug-in and index), with the
// arguments that follow in parentheses, one per declared parameter: a lone variable, parameter
// or field becomes a reference the plug-in may change; any other argument is a value. Missing
// arguments are undefined. With a result, the command must declare one (error 40 otherwise);
// an unknown command raises 21.
void do_extfonc(calculLink* link, const champoper& token, champvar* result);

// Reads a parameter reference ($n, or ${expression}) as the next argument of a command into
// outToken: its number, negated for ${expression} of 1 or more. $n past the parameters passed
// is accepted in interpreted code (it reads as undefined); compiled code refuses it with 60
// unless the command declares kinds (so that parameters not passed may be declared). An
// expression that gives no number raises 7. False when the next token is no parameter or an
// error was raised.
bool ParseParameter(int32_t command, calculLink* link, champoper& outToken);

// Whether the command declares the kind of its arguments (the C_ commands).
bool IsDeclaration(int32_t command);
