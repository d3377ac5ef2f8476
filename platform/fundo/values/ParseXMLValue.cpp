#include "platform/fundo/values/ParseXMLValue.h"

#include <string>

#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/fundo/values/VValueSingle.h"
#include "platform/fundo/values/VXMLNumbers.h"

namespace qov {

VValueSingle* ParseXMLValue(const VString& inText)
{
    // Attribute texts are short; one UTF-8 copy keeps every test below on plain bytes. Non-ASCII
    // text can be none of the typed forms, so it goes straight to the text result.
    if (inText.IsASCII()) {
        std::string utf8 = inText.ToUTF8();
        std::string_view trimmed = XMLNumbers::TrimBlanks(utf8);

        // 1. Booleans: the exact spellings only.
        if (trimmed == "true" || trimmed == "false")
            return new VBoolean(trimmed == "true");

        // 2. Integers: blanks on both sides allowed. The 32-bit range is kept symmetric, so that a
        //    value and its negation always get the same kind.
        sLONG8 integer = 0;
        if (XMLNumbers::ParseInteger(trimmed, integer)) {
            if (integer >= -sLONG8(MaxLongInt) && integer <= sLONG8(MaxLongInt))
                return new VLong(sLONG(integer));
            return new VLong8(integer);
        }

        // 3. Reals: a point or an exponent, or "NaN", "INF" (the writer's form of infinity) and
        //    "-INF"; blanks allowed before, not after. "inf" and "-NaN" stay text, and so do plain
        //    integers too large for 64 bits rather than losing digits.
        Real real = 0;
        bool plainInteger = false;
        if (XMLNumbers::ParseReal(utf8, true, real, &plainInteger) && !plainInteger)
            return new VReal(real);

        // 4. Identifiers: 32 hexadecimal digits, plain or grouped, optionally braced, blanks around.
        uBYTE bytes[VUUID::kSize];
        if (VUUID::ParseText(inText.GetCPointer(), inText.GetLength(), bytes))
            return new VUUID(bytes);
    }
    return new VString(inText);
}

}  // namespace qov
