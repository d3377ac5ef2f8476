// The XML parser wrapper: xerces-c start and stop, and parsing into a tree of IXMLHandler objects.
#pragma once

#include <utility>
#include <vector>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

class IXMLHandler;
class VFile;

// Parse options (bits).
enum : uLONG {
    XML_Default = 0,
    // Lets the document load its external DTD and external entities, but only from the local
    // folders registered with AddLocalEntityFolder. Without it nothing outside the text is read.
    XML_AllowLocalEntities = 0x01,
    // Validates against the DTD; validation errors fail the parse.
    XML_Validate = 0x02,
    // Text made only of white space is reported too (by default it is dropped).
    XML_KeepWhiteSpaceText = 0x04,
};

// Documents are untrusted input: no network, no file outside the registered folders, at most
// kMaxEntityExpansions expansions of declared entities per document delivering at most
// kMaxExpandedCharacters characters in all (the "billion laughs" and amplification defences,
// VE_XML_ENTITY_EXPANSION), and elements nested at most kMaxElementDepth deep (VE_XML_TOO_DEEP).
// Errors go to the task's error stack (component 'xmlc'); nothing throws.
class VXMLParser : public VObject {
public:
    static constexpr sLONG kMaxEntityExpansions = 10000;
    static constexpr sLONG8 kMaxExpandedCharacters = 10000000;
    // The root element and as many levels below it as a value bag's stream form nests: a document
    // read into a bag, or walked recursively, never goes deeper than a bag read from a stream.
    static constexpr sLONG kMaxElementDepth = VValueBag::kMaxDepth + 1;

    // The users of xerces-c. Counted: every Init takes one user, DeInit drops one. The library
    // itself is started by the first Start while it has users (most runs read no XML at all), and
    // stops with the last user. Every use of xerces goes through Start first (the parses, the DOM
    // wrapper's parses, new documents and serialisation do): false, with the error thrown, when
    // there is no user (VE_XML_NOT_INITIALIZED) or the library cannot start (VE_XML_INIT_FAILED).
    static bool Init();
    static void DeInit();
    static bool IsInitialized();
    static bool Start();

    VXMLParser() = default;

    // Maps the system ids that begin with inSystemIDPrefix ("http://www.example.com/dtd/") to files
    // of a local folder (a POSIX path): the rest of the id is the file's path below the folder.
    // Only consulted with XML_AllowLocalEntities; an id that would leave the folder is refused.
    void AddLocalEntityFolder(const VString& inSystemIDPrefix, const VString& inPosixFolderPath);

    // Parses a document and reports it to inHandler (the root handler). True when the whole
    // document was read without error. A refused external entity reads as empty text and fails
    // the parse (VE_XML_ENTITY_REFUSED) once the document has been scanned, so handlers must not
    // act on what they received before the parse answered. A handler that returns null from StartElement only skips
    // that element: it is not an error.
    bool Parse(const VString& inText, IXMLHandler* inHandler, uLONG inOptions = XML_Default);
    // Bytes in the encoding the document declares (or detected from its byte-order mark).
    bool Parse(const void* inBytes, VSize inSize, IXMLHandler* inHandler, uLONG inOptions = XML_Default);
    bool Parse(const VFile& inFile, IXMLHandler* inHandler, uLONG inOptions = XML_Default);

    // The text of the last parse error, with its line and column; empty after a successful parse.
    const VString& GetLastErrorMessage() const { return fLastErrorMessage; }

    const std::vector<std::pair<VString, VString>>& GetLocalEntityFolders() const { return fEntityFolders; }

private:
    bool _Parse(const void* inBytes, VSize inSize, const char* inForcedEncoding, IXMLHandler* inHandler, uLONG inOptions);

    std::vector<std::pair<VString, VString>> fEntityFolders;
    VString fLastErrorMessage;
};

}  // namespace qov
