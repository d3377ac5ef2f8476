// Reads JSON text into JSON values.
#pragma once

#include "platform/fundo/base/VError.h"
#include "platform/fundo/json/VJSONValue.h"

namespace qov {

class VFile;

// Standard JSON (RFC 8259) with the reader options of VJSONValue.h. A duplicate property name
// keeps the first one's place and the last one's value. Objects and arrays may nest
// kJSONMaxDepth deep. On failure the value is undefined and one error is raised:
// VE_JSON_PARSE_ERROR with the parameters "line", "column" (in characters, 1-based), "offset"
// (in characters from the start, 1-based) and "message", or VE_JSON_TOO_DEEP.
class VJSONImporter {
public:
    explicit VJSONImporter(const VString& inText, uLONG inOptions = JSON_ImportDefault);
    VJSONImporter(const VJSONImporter&) = delete;
    VJSONImporter& operator=(const VJSONImporter&) = delete;

    VError Parse(VJSONValue& outValue);

    static VError ParseString(const VString& inText, VJSONValue& outValue, uLONG inOptions = JSON_ImportDefault);
    // The file's bytes as UTF-8 (a byte-order mark is skipped).
    static VError ParseFile(const VFile& inFile, VJSONValue& outValue, uLONG inOptions = JSON_ImportDefault);
    // The same for bytes already in memory.
    static VError ParseUTF8(const char* inBytes, VSize inSize, VJSONValue& outValue, uLONG inOptions = JSON_ImportDefault);

    // Name of the property that JSON_WithPathsAndLines adds to the result object. Its value is an
    // object whose property names are the paths of the values in JSON pointer form ("" for the
    // root, "/pages/0/name"; "~" and "/" in names written "~0" and "~1") and whose values are the
    // 1-based line numbers where the values start.
    static const VString sNameOfThePropertyWithPathsAndLines;

private:
    VString fText;
    uLONG fOptions;
};

}  // namespace qov
