// Error codes of the XML services (component 'xmlc') and the helper that raises them.
#pragma once

#include "platform/fundo/base/VError.h"

namespace qov {

class VString;

constexpr OsType kCOMPONENT_XML = 'xmlc';

constexpr VError VE_XML_INIT_FAILED = MAKE_VERROR(kCOMPONENT_XML, 1);        // xerces could not start
constexpr VError VE_XML_NOT_INITIALIZED = MAKE_VERROR(kCOMPONENT_XML, 2);    // used before VXMLParser::Init
constexpr VError VE_XML_PARSE_ERROR = MAKE_VERROR(kCOMPONENT_XML, 3);        // not well-formed; "p1" holds the message
constexpr VError VE_XML_ENTITY_REFUSED = MAKE_VERROR(kCOMPONENT_XML, 4);     // external entity or DTD not allowed; "p1" names it
constexpr VError VE_XML_ENTITY_EXPANSION = MAKE_VERROR(kCOMPONENT_XML, 5);   // too many entity expansions, or too much text from them
constexpr VError VE_XML_WRONG_ROOT = MAKE_VERROR(kCOMPONENT_XML, 6);         // root element is not the expected one
constexpr VError VE_XML_SERIALIZE_FAILED = MAKE_VERROR(kCOMPONENT_XML, 7);
constexpr VError VE_XML_INVALID_NAME = MAKE_VERROR(kCOMPONENT_XML, 8);       // not a valid element or attribute name
constexpr VError VE_XML_TOO_DEEP = MAKE_VERROR(kCOMPONENT_XML, 9);           // elements nested deeper than the readers accept
constexpr VError VE_XSLT_INIT_FAILED = MAKE_VERROR(kCOMPONENT_XML, 20);      // Xalan could not start
constexpr VError VE_XSLT_TRANSFORM_FAILED = MAKE_VERROR(kCOMPONENT_XML, 21); // the style sheet or the document was refused; "p1" holds the message

// Pushes the error on the current task's error stack and answers it; the forms with a text put it
// in the parameter "p1".
VError ThrowXMLError(VError inError);
VError ThrowXMLError(VError inError, const VString& inMessage);

}  // namespace qov
