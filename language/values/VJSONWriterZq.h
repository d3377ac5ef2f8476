// The JSON writer that knows language values and the language context.
#pragma once

#include <cstdint>

#include "language/values/LanguageValue.h"
#include "platform/fundo/json/VJSONWriter.h"

class VDBLanguageContext;

class VJSONWriterZq : public qov::VJSONWriter {
public:
    // The context supplies the times-in-milliseconds setting; datesInLocalTime is the context's
    // date setting for JSON (1: local time), which the caller reads from it.
    VJSONWriterZq(VDBLanguageContext* context, qov::uLONG options, bool datesInLocalTime = false);

    VDBLanguageContext* GetContext() const { return fContext; }

    // JSON text of a value. Errors: 3 for a kind without JSON text, 100 for a text that cannot be
    // read, 107 for a failed join (all of component 'qov '), or the JSON writer's error.
    qov::VError StringifyCV(const champvar& value, qov::VString& outText);

private:
    qov::VError _StringifyElement(const champvar& array, int32_t n, qov::VString& outText);
    void _AppendDate(const datum& date, qov::VString& outText) const;
    void _AppendTime(int32_t seconds, qov::VString& outText) const;

    VDBLanguageContext* fContext;
    bool fDatesInLocalTime;
};
