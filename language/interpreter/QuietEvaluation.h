// Evaluating a formula with its errors kept quiet: no dialog, no on-error method; only the result
// code tells that something went wrong.
#pragma once

#include <cstdint>

#include "language/syntax/Formula.h"
#include "language/values/LanguageValue.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/strings/VString.h"

class VDBLanguageContext;
class cctLink;

// For its scope, errors raised go to an error context of its own and reach neither a dialog nor
// the on-error method; the context's error, its on-error method and the process's pending error
// are as before afterwards.
class StLanguageContextErrorDisabler {
public:
    explicit StLanguageContextErrorDisabler(VDBLanguageContext* context);
    ~StLanguageContextErrorDisabler();
    StLanguageContextErrorDisabler(const StLanguageContextErrorDisabler&) = delete;
    StLanguageContextErrorDisabler& operator=(const StLanguageContextErrorDisabler&) = delete;

private:
    qov::StErrorContextInstaller fErrors;
    VDBLanguageContext* fContext;
    int16_t fSavedError = 0;
    bool fSavedEnabled = false;
    qov::VString fSavedMethod;
};

// The value of the formula in the context (the result is undefined first), the table number (a
// form's table for the formulas of a form; 0 for none) being the current table; the evaluation's
// code, 0 on success. Without a context the result stays undefined and the code is -1.
int16_t wEvalExpression(VDBLanguageContext* context, calcrec formula, champvar& result, int16_t tableNumber = 0);
// The value of the formula in the frame of a running method (its locals, its parameters), in the
// frame's language context or, without one, the current process's; 0 and an undefined result when
// that context keeps no call stack or the frame is no longer on it.
int16_t wEvalExpression(cctLink* frame, calcrec formula, champvar& result);
