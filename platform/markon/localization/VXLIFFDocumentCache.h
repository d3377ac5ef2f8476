// The document bags of XLIFF files, read through a parsed copy kept beside each file.
#pragma once

/*
** PARSED COPY OF AN XLIFF FILE ("XLIFF document copy, version 3")
**
** Parsing the program's XLIFF files with the XML parser at every start costs far more than the
** rest of the start, so what the localization manager takes from a file (VXLIFFContent) is kept
** beside it, in the same folder, in the hidden file "." + file name + ".bag"
** ("en.lproj/.language.xlf.bag"). It is a cache: it is read only when it names exactly the bytes
** of the file as they are now, and is written again otherwise. A folder that cannot be written to
** simply goes without it.
**
** Byte order: little-endian for every multi-byte number. A text is a u32 count of UTF-16 units
** followed by the units (u16 each).
**
**   offset  size  content
**   0       8     the bytes "ZQXLFBAG"
**   8       4     u32 version = 4
**   12      4     u32 reserved = 0
**   16      8     u64 size of the XLIFF file in bytes
**   24      8     u64 hash of the XLIFF file's bytes (XLIFFDocumentHash)
**   32      32    the file's stamp when the copy was made (VDocumentStamp: u64 device, u64 inode,
**                 u64 modification time and u64 status change time in nanoseconds), or zeros
**   64      4     u32 count of <file> elements, then for each, in document order:
**                   text    its language (VXLIFFContent::File::fLanguage)
**                   1       u8 1 when it has a <body>, else 0 (and nothing more for this file)
**                   4       u32 count of keyed units directly in the body, then for each its
**                           key (resname) and its text, in document order
**                   4       u32 count of the body's groups, then for each its units (below),
**                           then a u32 byte count and the group's bag in the value bag stream
**                           form (VValueBag.h)
**
** A group's units: its resname and its restype (texts), a u32 count of its <trans-unit>
** elements and for each its id, its resname and its text (XLIFFUnitText); then a u32 count of
** the groups directly inside it and, for each, its units the same way (their bags are elements
** of the enclosing group's bag). The bag itself is decoded only when it is first asked for.
**
** A copy with another version, a size or hash that does not match the file, or content that
** cannot be read whole is ignored (and replaced); nothing it holds reaches the caller then.
**
** The stamp spares reading and hashing the file at each start: a copy whose stamp and size are
** those of the file now is taken without reading the file (any write gives the file a new status
** change time, a replaced file another inode). A file changed within the clock's step of its
** copy could keep its stamp, so a copy made of a file changed less than two seconds before gets
** zeros, and is checked by the hash until a later load, finding it unchanged, stamps it.
*/

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

class VValueBag;

// A <group> of an XLIFF body: what the localization manager reads of it at every load (its
// names, its units' ids, keys and texts, the groups inside it), and the group kept whole as a
// bag. From a parsed copy the bag is decoded on its first use only (once, whichever thread asks).
// Copies share the same group.
class VXLIFFGroup {
public:
    struct Unit {
        VString fID;     // id
        VString fKey;    // resname
        VString fText;   // XLIFFUnitText
    };

    // The group of a parsed document, read from its bag.
    explicit VXLIFFGroup(VValueBag* inBag);

    const VString& GetName() const;      // resname
    const VString& GetRestype() const;   // restype
    const std::vector<Unit>& GetUnits() const;
    const std::vector<VXLIFFGroup>& GetGroups() const;

    // The whole group (never null).
    VValueBag* GetBag() const;
    VValueBag& operator*() const { return *GetBag(); }
    VValueBag* operator->() const { return GetBag(); }

    struct Data;   // the shared group

private:
    friend class XLIFFCopyAccess;
    VXLIFFGroup() = default;
    std::shared_ptr<Data> fData;
};

// What the localization manager reads from an XLIFF document (root "xliff"): its <file>
// elements, each with its language and, when it has a <body>, the units directly in the body
// that have a key (a non-empty resname) and the body's groups, kept whole.
struct VXLIFFContent {
    struct File {
        VString fLanguage;   // target-language, or source-language when that is missing or empty
        bool fHasBody = false;
        std::vector<std::pair<VString, VString>> fKeyedUnits;   // key, text
        std::vector<VXLIFFGroup> fGroups;
    };
    std::vector<File> fFiles;
};

// The text of a <trans-unit>: its <target>'s, else its <source>'s, else empty.
VString XLIFFUnitText(const VValueBag& inUnit);

// The content of a parsed document.
void GetXLIFFContent(const VValueBag& inDocument, VXLIFFContent& outContent);

// Reads the content of the XLIFF file at a POSIX path: from its parsed copy when that matches
// the file, else by parsing the file as LoadBagFromXMLFile does with the root element "xliff",
// after which the copy is written. The answer and the errors thrown are those of the parse.
VError LoadXLIFFContent(const VString& inPosixPath, VXLIFFContent& outContent);

// The parsed copy's path for an XLIFF file's path.
std::string XLIFFDocumentCopyPath(const std::string& inPosixPath);

// The hash by which a copy names its file's bytes (64 bits, the same on every run).
uint64_t XLIFFDocumentHash(std::string_view inBytes);

// For copies of other resource files kept the same way: the whole content of a regular file, or
// false when it cannot be read; and the writing of a copy through a temporary file renamed over
// it, so that a reader sees a whole copy or none (failing is not an error: the copy is a cache).
bool ReadDocumentBytes(const std::string& inPath, std::string& outBytes);

// What tells whether a file is still the one a copy was made from, without reading it (see the
// stamp above). A default stamp (zeros) names no file.
struct VDocumentStamp {
    uint64_t fDevice = 0;
    uint64_t fInode = 0;
    uint64_t fModified = 0;   // nanoseconds
    uint64_t fChanged = 0;    // status change, nanoseconds
    uint64_t fSize = 0;       // not part of the stored stamp (the copy keeps the size apart)

    bool IsSet() const { return fModified != 0 || fChanged != 0; }
    bool SameFile(const VDocumentStamp& inOther) const
    {
        return IsSet() && fDevice == inOther.fDevice && fInode == inOther.fInode && fModified == inOther.fModified &&
               fChanged == inOther.fChanged && fSize == inOther.fSize;
    }
};

// The stamp of a regular file now; a default stamp when it cannot be read.
VDocumentStamp GetDocumentStamp(const std::string& inPath);
// The stamp to keep in a copy made from the file read under inBefore: the same stamp when the
// file is unchanged now and older than the clock could confuse, else a default stamp.
VDocumentStamp StampForCopy(const std::string& inPath, const VDocumentStamp& inBefore);
void WriteDocumentCopyBytes(const std::string& inCopyPath, const std::string& inBytes);

}  // namespace qov
