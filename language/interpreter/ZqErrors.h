// Language runtime errors: the error classes, the raising functions and the texts of error numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "language/syntax/Formula.h"
#include "language/text/LegacyInterface.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/errors/ILocalizer.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/strings/VString.h"

class calcblock;

// The component of language errors.
constexpr qov::OsType kZqRuntimeComponent = 'ZqRT';

// Language numbers are 16-bit, sign-extended into the error code.
inline qov::VError MakeZqError(int16_t number)
{
    return qov::VError((uint64_t(uint32_t(kZqRuntimeComponent)) << 32) | uint32_t(int32_t(number)));
}
// The 16-bit language number of a code of any component (its low 16 bits).
inline int16_t ZqNumberFromError(qov::VError error)
{
    return int16_t(uint16_t(uint64_t(error) & 0xFFFF));
}

class VErrorZq_generic : public qov::VErrorBase {
public:
    explicit VErrorZq_generic(int16_t number);
    VErrorZq_generic(int16_t number, const qov::VString& action, const qov::VString& detail);
    void GetErrorDescription(qov::VString& outText) const override;
    const qov::VString& GetDetail() const { return fDetail; }

private:
    qov::VString fDetail;
};

class VErrorZq_formula : public qov::VErrorBase {
public:
    // The formula text is the formula's tokens written one after the other; the token that ends
    // at or after position is marked (position -1 marks nothing).
    VErrorZq_formula(qov::VError code, calcrec formula, int16_t position);
    VErrorZq_formula(qov::VError code, const qov::VString& text, int32_t start, int32_t end);
    const qov::VString& GetFormulaText() const { return fFormulaText; }
    int32_t GetRangeStart() const { return fStart; }
    int32_t GetRangeEnd() const { return fEnd; }

private:
    qov::VString fFormulaText;
    int32_t fStart = -1;
    int32_t fEnd = -1;
};

class VSyntaxErrorZq : public VErrorZq_formula {
public:
    VSyntaxErrorZq(int16_t number, int16_t tableNumber, calcrec formula, int16_t position);
    VSyntaxErrorZq(int16_t number, calcrec formula, int16_t position, const std::vector<uint8_t>& expected);
    void GetErrorDescription(qov::VString& outText) const override;
    int16_t GetTableNumber() const { return fTableNumber; }
    const std::vector<uint8_t>& GetExpectedTokens() const { return fExpected; }

private:
    int16_t fTableNumber = 0;
    std::vector<uint8_t> fExpected;
};

// Describes errors of the language component for the toolbox.
namespace qov {
class VErrorContext;
}

class VErrorLocalizer : public qov::VObject, public qov::ILocalizer {
public:
    qov::sLONG GetLocalizationLanguage() override { return 0; }
    bool LocalizeErrorMessage(qov::VError error, qov::VString& outMessage) override;
    bool LocalizeStringWithKey(const qov::VString&, qov::VString&) override { return false; }
    bool LocalizeStringWithDotStringsKey(const qov::VString&, qov::VString&) override { return false; }
    qov::VValueBag* RetainGroupBag(const qov::VString&) override { return nullptr; }
};

// The text of a language error number; whether a localized text was found.
bool errorStringLookup(int16_t number, qov::VString& outText);
// The entry of list 90 that holds the own text of a number, looked up by its absolute value: a
// row of the error table, else one of the legacy system numbers the language passes on; 0 for
// none.
int ZqErrorTextEntry(int32_t absoluteNumber);

// Raising. Each pushes one error on the current task's error stack and returns.
qov::VError ThrowErrorAndRelease(calcblock* block, qov::VErrorBase* error, bool display);
qov::VError ThrowErrorAndReleaseNoDisplay(qov::VErrorBase* error);
void ThrowErrorZq(calcblock* block, int16_t number);
void ThrowErrorZq(calcblock* block, int16_t number, const qov::VString& action);
void ThrowErrorZq(calcblock* block, int16_t number, int32_t list, int32_t index,
                  const qov::VString& detail = qov::VString());
void procerr(calcblock* block, int16_t index, int16_t number);
void procerr7(calcblock* block, int16_t index, int16_t number);
void procerr8(calcblock* block, int16_t index, int16_t number);
void procerr10(calcblock* block, int16_t index, int16_t number, const qov::VString& text);
void procerr3(calcblock* block, int16_t index, int16_t number, int32_t value);
void SyntaxError(calcblock* block, int16_t number, int16_t tableNumber);

// 0 for no context or no error; the last error's number when it is a language error, else the
// first's when that one is; else -1.
int16_t GetErrorZqFromErrorContext(const qov::VErrorContext* context);
int16_t GenericVFileErrorToMacErr(qov::VError code);
int16_t CurrentTaskErrorToErrorZq(qov::VError code);

// Reports the errors of the current task and empties the stack (ErrorDialog.h).
bool DisplayErrorDialog(class VDBLanguageContext* context);
