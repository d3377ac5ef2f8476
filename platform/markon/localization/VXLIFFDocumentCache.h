// The document bags of XLIFF files, read through a parsed copy kept beside each file.
#pragma once

/*
** PARSED COPY OF AN XLIFF FILE ("XLIFF document copy, version 1")
**
** Parsing the program's XLIFF files with the XML parser at every start costs far more than the
** rest of the start, so the document bag of a file is kept beside it, in the same folder, in the
** hidden file "." + file name + ".bag" ("en.lproj/.language.xlf.bag"). It is a cache: it is read
** only when it names exactly the bytes of the file as they are now, and is written again
** otherwise. A folder that cannot be written to simply goes without it.
**
** Byte order: little-endian for every multi-byte number.
**
**   offset  size  content
**   0       8     the bytes "ZQXLFBAG"
**   8       4     u32 version = 1
**   12      4     u32 reserved = 0
**   16      8     u64 size of the XLIFF file in bytes
**   24      8     u64 hash of the XLIFF file's bytes (XLIFFDocumentHash)
**   32      ...   the document bag (root element "xliff") in the value bag stream form
**                 (VValueBag.h), as LoadBagFromXMLFile reads it from the file
**
** A copy with another version, a size or hash that does not match the file, or a bag that cannot
** be read is ignored (and replaced); nothing it holds reaches the caller then.
*/

#include <string_view>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"

namespace qov {

class VString;
class VValueBag;

// Reads the XLIFF file at a POSIX path into ioBag as LoadBagFromXMLFile does with the root
// element "xliff": from its parsed copy when that matches the file, else by parsing the file,
// after which the copy is written. The answer and the errors thrown are those of the parse.
VError LoadXLIFFDocument(const VString& inPosixPath, VValueBag& ioBag);

// The parsed copy's path for an XLIFF file's path.
std::string XLIFFDocumentCopyPath(const std::string& inPosixPath);

// The hash by which a copy names its file's bytes (64 bits, the same on every run).
uint64_t XLIFFDocumentHash(std::string_view inBytes);

}  // namespace qov
