// Text helpers shared by the JSON reader and writers: UTF conversions and the date forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"

namespace qov {

class VString;

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
void JSONAppendUTF8(std::u16string_view inText, std::string& ioUTF8);
// Valid UTF-8 to UTF-16 (the reader has checked it); a malformed sequence becomes U+FFFD.
void JSONUTF8ToString(std::string_view inUTF8, VString& outText);

// "2024-03-01T10:20:30.000Z", or in local time with its offset ("…+01:00"); date only: "2024-03-01".
// Dates beyond the years 1 to 9999 are written as the nearest date inside them.
void JSONAppendDate(sLONG8 inMilliseconds, bool inLocalTime, bool inDateOnly, VString& ioText);
// Reads the date forms above (date alone at midnight UTC, or a date-time with "Z" or an offset).
// False for any other text, including date-times without a zone.
bool JSONParseDate(std::u16string_view inText, sLONG8& outMilliseconds);

// Entering an object or array while walking a value: the walk keeps the containers it is inside,
// outermost first. Past kJSONMaxDepth, or entering one of those again (a value that contains
// itself), raises the error and answers it; otherwise the container is added.
VError JSONEnterContainer(std::vector<const void*>& ioOpen, const void* inContainer);

}  // namespace qov
