// The stream form of a language value: the byte form of BufferTemp.h on a toolbox stream, in the
// stream's byte order. Blobs made from variables store it, so it is read by later versions and on
// machines of the other byte order.
//
// Errors are toolbox errors of component 'qov ': 1 a field pointer that cannot be resolved, or a
// variable pointer written without a language context (the null pointer form is written); 3 a
// value of a kind without stream form (its kind byte alone is written) or a variable name the
// context cannot flatten; 100 memory, or a count or length larger than the bytes left in the
// stream; 203 a flattened variable name longer than 511 bytes. The stream's own errors (end of
// data, write failures) come back as they are.
#pragma once

#include "language/values/LanguageValue.h"
#include "platform/fundo/base/VError.h"

class VDBLanguageContext;
namespace qov {
class VStream;
}

qov::VError WriteChampVarToStream(qov::VStream& stream, const champvar& value, VDBLanguageContext* context);
// Fills a value that holds nothing to free; on an error it is left undefined. A kind without
// stream form reads as undefined, without error; a stream already in error gives undefined.
qov::VError ReadChampVarFromStream(qov::VStream& stream, champvar& value, VDBLanguageContext* context);
