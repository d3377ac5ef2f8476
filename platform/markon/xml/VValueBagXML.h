// Value bags as XML documents: reading a document under a root element into a bag, and writing one back.
#pragma once

#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"

namespace qov {

class VString;
class VValueBag;
class VFile;
class VXMLParser;

// The mapping is the one VValueBag::DumpXML writes: the root element stands for the bag itself,
// its attributes are the bag's attributes (read back as text values), each child element is a
// bag added to the element list of its name, in document order, and an element's text is its
// bag's character data (VValueBag::CDataAttributeName). Runs of white space between child
// elements (the indentation of a dumped bag) are not character data.
//
// inRootElementName names the expected root element; a document whose root differs fails with
// VE_XML_WRONG_ROOT. An empty name accepts any root. ioBag is emptied first, and left empty when
// the document cannot be read. Parse options and local entity folders as for VXMLParser
// (inParser may be null).
VError LoadBagFromXML(const VString& inXML, const VString& inRootElementName, VValueBag& ioBag,
                      uLONG inParseOptions = 0, const VXMLParser* inParser = nullptr);
VError LoadBagFromXML(const void* inBytes, VSize inSize, const VString& inRootElementName, VValueBag& ioBag,
                      uLONG inParseOptions = 0, const VXMLParser* inParser = nullptr);
VError LoadBagFromXMLFile(const VFile& inFile, const VString& inRootElementName, VValueBag& ioBag,
                          uLONG inParseOptions = 0, const VXMLParser* inParser = nullptr);

// The document text of a bag: the declaration line "<?xml version="1.0" encoding="UTF-8"?>" when
// asked, then the bag dumped under the root element name, indented when asked.
void WriteBagToXML(const VValueBag& inBag, const VString& inRootElementName, VString& outXML,
                   bool inWithDeclaration = true, bool inWithIndentation = true);

// Writes that text in UTF-8 as the whole content of the file. The bytes go to a temporary file in
// the same folder first, which then replaces the file, so a crash leaves either the old file or
// the new one, never half of one.
VError SaveBagToXMLFile(const VValueBag& inBag, const VString& inRootElementName, const VFile& inFile,
                        bool inWithIndentation = true);

}  // namespace qov
