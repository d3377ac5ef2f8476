// Evaluating a formula with its errors kept quiet.
#include "language/interpreter/QuietEvaluation.h"

#include <cstring>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/Interpreter.h"

StLanguageContextErrorDisabler::StLanguageContextErrorDisabler(VDBLanguageContext* context)
    : fErrors(true, true), fContext(context)
{
    if (fContext == nullptr)
        return;
    fContext->Retain();
    fSavedError = fContext->GetError();
    fContext->ChangeQuietErrorScopes(1);
    fSavedEnabled = fContext->IsOnErrorCallbackEnabled();
    fSavedMethod = fContext->GetOnErrorCallback();
    // Enabled with no method: an error is taken for the method, which does nothing.
    fContext->SetOnErrorCallbackEnabled(true);
    fContext->SetOnErrorCallback(qov::VString());
    fContext->SetError(0);
}

StLanguageContextErrorDisabler::~StLanguageContextErrorDisabler()
{
    if (fContext == nullptr)
        return;
    fContext->SetError(0);
    fContext->SetOnErrorCallback(fSavedMethod);
    fContext->SetOnErrorCallbackEnabled(fSavedEnabled);
    fContext->SetError(fSavedError);
    fContext->ChangeQuietErrorScopes(-1);
    fContext->Release();
}

int16_t wEvalExpression(VDBLanguageContext* context, calcrec formula, champvar& result, int16_t tableNumber)
{
    std::memset(&result, 0, sizeof result);
    result.typ = kCV_Undefined;
    if (context == nullptr || formula == nullptr)
        return -1;
    StLanguageContextErrorDisabler quiet(context);
    return context->ExecuteFormula(formula, tableNumber, 0, &result);
}

int16_t wEvalExpression(cctLink* frame, calcrec formula, champvar& result)
{
    std::memset(&result, 0, sizeof result);
    result.typ = kCV_Undefined;
    VDBLanguageContext* context = frame != nullptr && frame->fContext != nullptr ? frame->fContext
                                                                                 : VDBLanguageContext::GetCurrent();
    VDBLanguageContext* interpreted = context != nullptr ? context->GetContext_interpreted() : nullptr;
    if (interpreted == nullptr || frame == nullptr || formula == nullptr)
        return 0;
    StLanguageContextErrorDisabler quiet(interpreted);
    return interpreted->ExecuteFormulaInArbitraryStackFrame(frame, formula, &result);
}
