// DOM helpers over xerces-c: safe parsing into a document, element creation, and serialisation to memory.
#pragma once

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"

// The xerces DOM classes are only named here; their header is included by the .cpp files that use them.
namespace xercesc_3_2 {
class DOMDocument;
class DOMElement;
class DOMNode;
class MemBufFormatTarget;
}  // namespace xercesc_3_2
namespace xercesc = xercesc_3_2;

namespace qov {

class VString;
class VBlob;
class VMemoryBuffer;
class VXMLParser;

// Serialisation options (bits).
enum : uLONG {
    XMLSerialize_Default = 0,
    XMLSerialize_PrettyPrint = 0x01,     // one element per line, indented
    XMLSerialize_ByteOrderMark = 0x02,   // the encoding's byte-order mark first (UTF-8, UTF-16, UTF-32 only)
    XMLSerialize_NoDeclaration = 0x04,   // no "<?xml ...?>" line
};

// Static helpers only. Every failure goes to the task's error stack (component 'xmlc') and answers
// false or null; no xerces exception leaves these functions.
class IXMLDomWrapper {
public:
    // Parses bytes into a new document that the caller releases (document->release()), with the
    // same defences as VXMLParser: no external entity or DTD unless inOptions holds
    // XML_AllowLocalEntities and the parser maps it to a local folder, capped entity expansion.
    // inParser may be null (no local folders). Null on error; outErrorMessage, when given, receives
    // the parse message with its line and column.
    static xercesc::DOMDocument* ParseDocument(const void* inBytes, VSize inSize, uLONG inOptions = 0,
                                               const VXMLParser* inParser = nullptr, VString* outErrorMessage = nullptr);
    static xercesc::DOMDocument* ParseDocument(const VString& inText, uLONG inOptions = 0,
                                               const VXMLParser* inParser = nullptr, VString* outErrorMessage = nullptr);

    // A new empty document whose root element is inRootName, in inNamespaceURI when not empty.
    static xercesc::DOMDocument* CreateDocument(const VString& inRootName, const VString* inNamespaceURI = nullptr);

    // A new element named inName, owned by inDocument and not attached anywhere: the caller
    // appends it. It takes the namespace the name's prefix (or, without prefix, the default
    // namespace) has at inParent, so that it serialises without a stray xmlns. Null, with
    // VE_XML_INVALID_NAME, when the name is not a valid XML name.
    static xercesc::DOMElement* CreateElement(xercesc::DOMDocument* inDocument, xercesc::DOMElement* inParent,
                                              const VString& inName);

    // Serialises a node (a whole document when it is a document node) into bytes of inEncoding
    // ("UTF-8" when empty). With XMLSerialize_ByteOrderMark the bytes begin with the encoding's
    // mark, also for a node below document level. Line ends are line feeds.
    static bool SerializeToMemory(const xercesc::DOMNode* inNode, VMemoryBuffer& outBytes, uLONG inOptions = 0,
                                  const VString* inEncoding = nullptr);
    // The same, decoded into text (no mark, whatever the options say).
    static bool SerializeToString(const xercesc::DOMNode* inNode, VString& outText, uLONG inOptions = 0);

    // Copies the bytes a serialiser wrote into a memory target into ioBlob from inOffset on. The
    // bytes must be whole code units of inEncoding (2 for UTF-16, 4 for UTF-32); with inTruncate
    // the blob ends right after them. outLength receives the count copied.
    static bool CopyMemBufFormatTargetToBlob(VBlob& ioBlob, VSize inOffset, VSize& outLength,
                                             const xercesc::MemBufFormatTarget* inTarget, const VString& inEncoding,
                                             bool inTruncate);

    // The byte-order mark of an encoding name (case ignored): 3 bytes for UTF-8, 2 for UTF-16,
    // 4 for UTF-32 / UCS-4; 0 and no bytes for the others.
    static VSize GetByteOrderMark(const VString& inEncoding, uBYTE outMark[4]);

private:
    IXMLDomWrapper() = delete;
};

}  // namespace qov
