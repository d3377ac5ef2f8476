// The element handler interface through which VXMLParser reports a document, one handler per open element.
#pragma once

#include "platform/fundo/base/VObject.h"

namespace qov {

class VString;

// The parser calls the handler of the enclosing element (the root handler for the document
// element) with StartElement. The handler answers a handler for the new element, retained, which
// then receives the element's attributes (SetAttribute), its text (SetText, one call per run of
// text between tags), its own child elements (StartElement) and finally EndElement; the parser
// then releases it. Answering null skips the element and everything inside it.
// Names are reported as written in the document, prefix included ("qz:groupName").
class IXMLHandler : public IRefCountable {
public:
    virtual IXMLHandler* StartElement(const VString& inElementName) { return nullptr; }
    virtual void EndElement(const VString& inElementName) {}
    virtual void SetAttribute(const VString& inName, const VString& inValue) {}
    virtual void SetText(const VString& inText) {}

    // A processing instruction inside the element this handler stands for (or before the document
    // element, for the root handler). "xml-stylesheet" instructions do not come here: they arrive
    // as StartStyleSheet, one SetStyleSheetAttribute per pseudo-attribute, EndStyleSheet.
    virtual void processingInstruction(const VString& inTarget, const VString& inData) {}
    virtual void StartStyleSheet() {}
    virtual void SetStyleSheetAttribute(const VString& inName, const VString& inValue) {}
    virtual void EndStyleSheet() {}

    // True when the UTF-16 unit may appear in XML 1.0 text by the Char production: tab, line
    // feed, carriage return, U+0020 to U+D7FF and U+E000 to U+FFFD (surrogate units answer false).
    static bool IsXMLChar(UniChar inChar)
    {
        return inChar == 0x09 || inChar == 0x0A || inChar == 0x0D || (inChar >= 0x20 && inChar <= 0xD7FF) ||
               (inChar >= 0xE000 && inChar <= 0xFFFD);
    }

protected:
    ~IXMLHandler() override = default;
};

}  // namespace qov
