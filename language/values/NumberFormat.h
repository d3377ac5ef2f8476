// Display formats of numbers and texts: stored and localized format references, the number format
// language (# 0 * ^ placeholders, sections, "&" forms), text formats, and legacy coded formats.
#pragma once

#include <cstdint>

#include "platform/fundo/strings/VString.h"

// What a database answers about formats. The database layer implements it; formats are prepared
// without one when the application has no database.
class IZqFormatSource {
public:
    virtual ~IZqFormatSource() = default;
    // The database setting "period_and_commas_in_numerics".
    virtual bool GetPeriodAndCommasInNumerics() = 0;
    // Whether the database keeps named formats at all.
    virtual bool HasStoredFormats() = 0;
    // The stored format of a name; false when there is none.
    virtual bool GetStoredFormat(const qov::VString& name, qov::VString& outFormat) = 0;
    // Item of a localized string list of the database; false when there is none.
    virtual bool GetLocalizedString(int32_t list, int32_t item, qov::VString& outString) = 0;
};

// The format source of the application's database (not owned; null when there is none).
void SetZqFormatSource(IZqFormatSource* source);
IZqFormatSource* GetZqFormatSource();

// Prepares a format in place for a value kind (5: any): a "|name" becomes the stored format, a
// ":list,item" reference the localized string, and with "period_and_commas_in_numerics" the "," and
// "." of a number format become the system's separators. withContext allows the localized
// references.
void transformat(IZqFormatSource* source, qov::VString& format, uint8_t kind, bool withContext = true);
// The format prepared for kind 5 with the application's database; empty without a database or
// without stored formats.
void findstyle(const qov::VString& name, qov::VString& format);

// Formats a number given as text (and optionally as a real, for the "&" forms); the result replaces
// the text.
void TransUsing(IZqFormatSource* source, qov::VString& numberText, const qov::VString& format, const double* value = nullptr);
void TransUsing(qov::VString& numberText, const qov::VString& format, const double* value = nullptr);
// Places the characters of a text into the placeholders of a format.
void TextTransUsing(qov::VString& text, const qov::VString& format);

// A legacy coded format record of a form object: form, first character of a text format (0 for a
// coded one), 0, format number, value type (3 picture, 4 date, 11 time).
struct LegacyFormatRecord {
    uint8_t bytes[5];
};
// Converts a legacy record to the current form and adapts it to a value type (3, 4 or 11; any other
// keeps the record's). True for a coded format.
bool updateFormat(LegacyFormatRecord& record, uint8_t valueType);

// The resource number of the predefined number formats: 82 with "period_and_commas_in_numerics",
// else 74.
int16_t GetNumFormatsResID();

// The thousands separator of the current task's dialect.
qov::UniChar GetSystemThousandsSeparator();
