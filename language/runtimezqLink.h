// The argument record of a command call, and the helpers through which commands read their
// arguments and return their results.
#pragma once

#include <cstdint>

#include "language/LanguageValue.h"

class calcblock;
class VDBLanguageContext;
namespace qov {
class VString;
}

// A cell is a value (marker byte 1 not 1) or a reference token (marker 1).
struct runtimezqLink {
    champvar* fResult = nullptr;
    calcblock* fBlock = nullptr;
    void** fArgs = nullptr;
    int32_t fCount = 0;
    int32_t fCommand = 0;
    int16_t fPosition = 0;

    VDBLanguageContext* GetContext() const;
};

constexpr uint8_t kArgMarkerReference = 1;
constexpr uint8_t kArgMarkerWritable = 4;

// Raises language error n on the link's block.
void zsyntax(int16_t number, runtimezqLink& link);
// Turns a data-source status into a language error; true only for 0.
bool ReportDataSourceError(calcblock* block, int16_t status, uint8_t kind, int16_t messageIndex);

// Argument n (1-based) as a value: references are read. False (error raised) for a missing
// argument.
bool GetArgumentValue(runtimezqLink& link, int32_t n, champvar& value);
bool IsReferenceArgument(const runtimezqLink& link, int32_t n);
bool IsOperatorArgument(const runtimezqLink& link, int32_t n, uint8_t op);

int32_t GetLongParam(runtimezqLink& link, int32_t n);
int16_t GetShortParam(runtimezqLink& link, int32_t n);
double GetRealParam(runtimezqLink& link, int32_t n);
bool GetBoolParam(runtimezqLink& link, int32_t n);
void GetStringParam(runtimezqLink& link, int32_t n, qov::VString& text);

// Writes through a reference argument (variable or parameter); a value argument raises 45.
bool SetLongParam(runtimezqLink& link, int32_t n, int32_t value);
bool SetRealParam(runtimezqLink& link, int32_t n, double value);
bool SetStringParam(runtimezqLink& link, int32_t n, const qov::VString& text);
bool SetValueParam(runtimezqLink& link, int32_t n, const champvar& value);

// Results: a result cell that already has a kind (not 5 or 12) receives the value converted.
void ReturnLong(runtimezqLink& link, int32_t value);
void ReturnReal(runtimezqLink& link, double value);
void ReturnBool(runtimezqLink& link, bool value);
void ReturnString(runtimezqLink& link, const qov::VString& text);
void ReturnValue(runtimezqLink& link, const champvar& value);

// Runs the command of a filled link through the block's language context.
int16_t runtimezq(runtimezqLink& link);
