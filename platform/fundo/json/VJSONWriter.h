// Writes JSON values as text: compact or formatted, with exact numbers and escaped texts.
#pragma once

#include <vector>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/json/VJSONValue.h"

namespace qov {

// One writer writes one value at a time; it keeps the nesting level (for indentation) and the
// objects and arrays being written (a value that contains itself is refused with VE_JSON_CYCLE
// instead of being written forever). Custom objects and the writers of other values (a subclass
// that knows more kinds) call back into it with the pieces below.
//
// Forms: properties in their order; undefined properties are left out and undefined elements are
// written as null; numbers in the shortest text that reads back as the same double (NaN and
// infinities, which JSON cannot hold, as null); texts with '"', '\', the control characters and
// lone surrogates escaped, everything else as it is; dates as texts in their JSON form.
class VJSONWriter {
public:
    explicit VJSONWriter(uLONG inOptions = JSON_WithQuotes);
    virtual ~VJSONWriter();
    VJSONWriter(const VJSONWriter&) = delete;
    VJSONWriter& operator=(const VJSONWriter&) = delete;

    uLONG GetOptions() const { return fOptions; }
    bool IsPretty() const { return (fOptions & JSON_PrettyFormatting) != 0; }

    // Each replaces outText with the JSON text of its argument (a null object or array gives
    // "null"); on failure the error is raised and outText is left empty.
    VError StringifyValue(const VJSONValue& inValue, VString& outText);
    VError StringifyObject(const VJSONObject* inObject, VString& outText);
    VError StringifyArray(const VJSONArray* inArray, VString& outText);

    // Pieces for writers of other values.
    sLONG GetLevel() const { return fLevel; }
    void IncrementLevel() { ++fLevel; }
    void DecrementLevel()
    {
        if (fLevel > 0)
            --fLevel;
    }
    // Formatted output: a line break and one tab per level. Compact output: nothing.
    void AppendIndent(VString& ioText) const;
    // The text as the writer writes it: quoted and escaped inside objects and arrays or with
    // JSON_WithQuotes, as it is otherwise.
    void GetJSONString(const VString& inText, VString& outText) const;
    // Date in the writer's date form (quoted like a text).
    void GetJSONDate(sLONG8 inMilliseconds, VString& outText) const;

    // Forms shared by every writer.
    static void AppendQuotedString(const VString& inText, VString& ioText);
    static void AppendNumber(Real inNumber, VString& ioText);
    static void AppendDate(sLONG8 inMilliseconds, uLONG inOptions, VString& ioText);

private:
    VError _AppendValue(const VJSONValue& inValue, VString& ioText);
    VError _AppendObject(const VJSONObject* inObject, VString& ioText);
    VError _AppendArray(const VJSONArray* inArray, VString& ioText);
    VError _Enter(const void* inContainer);
    void _Leave();

    const uLONG fOptions;
    sLONG fLevel = 0;
    std::vector<const void*> fOpen;   // objects and arrays being written, outermost first
};

}  // namespace qov
