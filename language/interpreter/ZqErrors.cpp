// Language runtime errors: classes, raising functions, number texts and the error mappings.
#include "language/interpreter/ZqErrors.h"

#include <cstdio>
#include <cstdlib>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/Interpreter.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/logging/VProcessLogger.h"

namespace {

// List 90 entries of the legacy system numbers (file, memory, printing) that reach the language
// from below without a name of their own.
int ZqErrorsLegacyTextEntry(int32_t a)
{
    switch (a) {
        case 27: return 22;
        case 34: return 3;
        case 35: return 49;
        case 36: return 4;
        case 38: return 50;
        case 39: return 6;
        case 40: return 7;
        case 42: return 8;
        case 43: return 9;
        case 44: case 46: return 10;
        case 47: return 12;
        case 51: return 51;
        case 120: return 53;
        case 124: return 54;
        case 128: return 24;
        case 200: return 47;
        case 201: return 48;
        case 4100: return 25;
        case 4101: return 26;
        case 8150: return 27;
        case 8151: return 28;
        default: return 0;
    }
}

void ZqErrorsSetErrorOf(calcblock* block, int16_t number)
{
    if (block != nullptr && block->GetLanguageContext() != nullptr)
        block->GetLanguageContext()->SetError(number);
}

}  // namespace

int ZqErrorTextEntry(int32_t absoluteNumber)
{
    static const struct {
        int32_t number;
        int entry;
    } kRows[] = {
#define ZQ_ERROR_ROW(number, name, text) {(number) < 0 ? -(number) : (number), (text)},
        ZQ_ENUMERATE_LANGUAGE_ERRORS(ZQ_ERROR_ROW)
#undef ZQ_ERROR_ROW
    };
    for (const auto& row : kRows)
        if (row.number == absoluteNumber && row.entry != 0)
            return row.entry;
    return ZqErrorsLegacyTextEntry(absoluteNumber);
}

bool errorStringLookup(int16_t number, qov::VString& outText)
{
    outText.Clear();
    const int32_t a = std::abs(int32_t(number));
    if (a >= 9001) {
        // The key of the error's own text ("Error-10530").
        qov::VString key("Error");
        key.AppendLong(number);
        if (IZqStringLocalizer* texts = GetZqStringLocalizer(); texts != nullptr && texts->LocalizeKey(key, outText))
            return true;
        outText = qov::VString("Error ");
        outText.AppendLong(number);
        return false;
    }
    if (const int entry = ZqErrorTextEntry(a); entry != 0)
        return LocalizeZqString(90, entry, outText);
    const bool found = LocalizeZqString(90, 1, outText);
    outText.AppendLong(number);
    return found;
}

// ---------------------------------------------------------------------------------------------

VErrorZq_generic::VErrorZq_generic(int16_t number) : qov::VErrorBase(MakeZqError(number)) {}

VErrorZq_generic::VErrorZq_generic(int16_t number, const qov::VString& action, const qov::VString& detail)
    : qov::VErrorBase(MakeZqError(number)), fDetail(detail)
{
    if (!action.IsEmpty())
        SetParameter("action_description", action);
}

void VErrorZq_generic::GetErrorDescription(qov::VString& outText) const
{
    errorStringLookup(ZqNumberFromError(GetError()), outText);
    // Bag values named in the text ("{path}") are substituted.
    const qov::VValueBag& bag = GetBag();
    (void)bag;
    for (const char* name : {"path", "p1", "p2"}) {
        qov::VString value;
        GetParameter(name, value);
        if (value.IsEmpty())
            continue;
        qov::VString pattern("{");
        pattern.AppendString(qov::VString(name)).AppendString(qov::VString("}"));
        std::u16string text(outText.View());
        const std::u16string p(pattern.View());
        for (size_t at = text.find(p); at != std::u16string::npos; at = text.find(p, at + value.GetLength()))
            text.replace(at, p.size(), value.View());
        outText = qov::VString(text.data(), qov::VIndex(text.size()));
    }
    if (!fDetail.IsEmpty()) {
        outText.AppendString(qov::VString(" ("));
        outText.AppendString(fDetail);
        outText.AppendString(qov::VString(")"));
    }
}

VErrorZq_formula::VErrorZq_formula(qov::VError code, calcrec formula, int16_t position) : qov::VErrorBase(code)
{
    // The formula's text needs the detokeniser; until then the error keeps the range of the
    // marked token in token bytes.
    if (formula == nullptr) {
        fStart = fEnd = 0;
        return;
    }
    VZqTokenWalk walk(formula);
    for (bool more = true; more;) {
        const int16_t before = walk.GetPosition();
        champoper token;
        more = walk.Next(token);
        if (position != -1 && walk.GetPosition() >= position) {
            fStart = before;
            fEnd = walk.GetPosition();
            position = -1;
        }
    }
}

VErrorZq_formula::VErrorZq_formula(qov::VError code, const qov::VString& text, int32_t start, int32_t end)
    : qov::VErrorBase(code), fFormulaText(text), fStart(start), fEnd(end)
{
}

VSyntaxErrorZq::VSyntaxErrorZq(int16_t number, int16_t tableNumber, calcrec formula, int16_t position)
    : VErrorZq_formula(MakeZqError(number), formula, position), fTableNumber(tableNumber)
{
}

VSyntaxErrorZq::VSyntaxErrorZq(int16_t number, calcrec formula, int16_t position, const std::vector<uint8_t>& expected)
    : VErrorZq_formula(MakeZqError(number), formula, position), fExpected(expected)
{
}

void VSyntaxErrorZq::GetErrorDescription(qov::VString& outText) const
{
    outText.Clear();
    const int16_t number = ZqNumberFromError(GetError());
    if (!fExpected.empty()) {
        qov::VString part;
        LocalizeZqString(142, 3, outText);
        bool first = true;
        for (uint8_t kind : fExpected) {
            if (kind == 0)
                continue;
            if (!first) {
                LocalizeZqString(142, 5, part);
                outText.AppendString(part);
            }
            first = false;
            LocalizeZqString(143, kind, part);
            outText.AppendString(part);
        }
        LocalizeZqString(142, 4, part);
        outText.AppendString(part);
        return;
    }
    if (number < 1000) {
        if (number < 0 || !LocalizeZqString(29, number, outText))
            errorStringLookup(number, outText);
        return;
    }
    LocalizeZqString(35, number - 1000, outText);
}

bool VErrorLocalizer::LocalizeErrorMessage(qov::VError error, qov::VString& outMessage)
{
    const int16_t number = ZqNumberFromError(error);
    if (!errorStringLookup(number, outMessage)) {
        qov::VString text;
        if (number >= 1000 ? LocalizeZqString(35, number - 1000, text) : LocalizeZqString(29, number, text))
            outMessage = text;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

qov::VError ThrowErrorAndRelease(calcblock* block, qov::VErrorBase* error, bool display)
{
    if (error == nullptr)
        return qov::VE_OK;
    const qov::VError code = error->GetError();
    qov::vThrowError(error);
    error->Release();
    if (block == nullptr)
        DisplayErrorDialog(nullptr);
    else if (display && block->GetLanguageContext() != nullptr)
        DisplayErrorDialog(block->GetLanguageContext());
    return code;
}

qov::VError ThrowErrorAndReleaseNoDisplay(qov::VErrorBase* error)
{
    if (error == nullptr)
        return qov::VE_OK;
    const qov::VError code = error->GetError();
    qov::vThrowError(error);
    error->Release();
    return code;
}

void ThrowErrorZq(calcblock* block, int16_t number)
{
    ThrowErrorAndRelease(block, new VErrorZq_generic(number), false);
}

void ThrowErrorZq(calcblock* block, int16_t number, const qov::VString& action)
{
    ThrowErrorAndRelease(block, new VErrorZq_generic(number, action, qov::VString()), false);
}

void ThrowErrorZq(calcblock* block, int16_t number, int32_t list, int32_t index, const qov::VString& detail)
{
    qov::VString action;
    LocalizeZqString(list, index, action);
    ThrowErrorAndRelease(block, new VErrorZq_generic(number, action, detail), false);
}

void procerr(calcblock* block, int16_t index, int16_t number)
{
    ThrowErrorZq(block, number, 91, index);
}

void procerr7(calcblock* block, int16_t index, int16_t number)
{
    procerr(block, index, number);
    ZqErrorsSetErrorOf(block, number);
}

void procerr8(calcblock* block, int16_t index, int16_t number)
{
    procerr7(block, index, number);
}

void procerr10(calcblock* block, int16_t index, int16_t number, const qov::VString& text)
{
    ThrowErrorZq(block, number, 91, index, text);
    ZqErrorsSetErrorOf(block, number);
}

void procerr3(calcblock* block, int16_t index, int16_t number, int32_t value)
{
    qov::VString detail;
    LocalizeZqString(92, 6, detail);
    detail.AppendLong(value);
    ThrowErrorZq(block, number, 91, index, detail);
}

void SyntaxError(calcblock* block, int16_t number, int16_t tableNumber)
{
    calcrec formula = block != nullptr ? block->GetCurrentFormula() : nullptr;
    ThrowErrorAndRelease(block, new VSyntaxErrorZq(number, tableNumber, formula, -1), false);
}

int16_t GetErrorZqFromErrorContext(const qov::VErrorContext* context)
{
    if (context == nullptr || context->IsEmpty())
        return 0;
    if (context->GetLast()->GetComponent() == kZqRuntimeComponent)
        return ZqNumberFromError(context->GetLast()->GetError());
    if (context->GetFirst()->GetComponent() == kZqRuntimeComponent)
        return ZqNumberFromError(context->GetFirst()->GetError());
    return -1;
}

int16_t GenericVFileErrorToMacErr(qov::VError code)
{
    if (qov::COMPONENT_FROM_VERROR(code) != 'qov ')
        return 0;
    switch (qov::ERRCODE_FROM_VERROR(code)) {
        case 5: return -45;
        case 100: return -108;
        case 200: return -39;
        case 401: return -192;
        case 600: return -43;
        case 614: return -37;
        case 650: return -120;
        case 651: return -47;
        case 658: return -34;
        default: return 0;
    }
}

int16_t CurrentTaskErrorToErrorZq(qov::VError code)
{
    const qov::VErrorContext* context = qov::VErrorTaskContext::GetCurrent().GetLastContext();
    if (context != nullptr && context->GetLastError() != qov::VE_OK) {
        const auto& errors = context->GetErrors();
        bool reached = false;
        for (auto it = errors.rbegin(); it != errors.rend(); ++it) {
            if ((*it)->GetError() == code)
                reached = true;
            if (reached && (*it)->GetComponent() == 'CARB' && (*it)->GetCode() != 0)
                return int16_t((*it)->GetCode());
        }
    }
    if (code == qov::VE_OK)
        return 0;
    if (const int16_t mapped = GenericVFileErrorToMacErr(code); mapped != 0)
        return mapped;
    return -1;
}

