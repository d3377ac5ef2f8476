// Internal to markon: xerces-c glue shared by the parser, the DOM helpers and the bag reader.
#pragma once

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>

#include <string>
#include <utility>
#include <vector>

#include "platform/fundo/strings/VString.h"

namespace qov {
namespace markon_internal {

static_assert(sizeof(XMLCh) == sizeof(UniChar), "xerces must be built with 16-bit XMLCh");

inline VString ToVString(const XMLCh* inText)
{
    if (inText == nullptr)
        return VString();
    return VString(reinterpret_cast<const UniChar*>(inText), VIndex(xercesc::XMLString::stringLen(inText)));
}

inline VString ToVString(const XMLCh* inText, XMLSize_t inLength)
{
    return VString(reinterpret_cast<const UniChar*>(inText), VIndex(inLength));
}

// A zero-terminated XMLCh copy of a string, for the calls that want one.
class StXMLString {
public:
    explicit StXMLString(const VString& inText) : fText(inText.View()) {}
    explicit StXMLString(const char* inASCII)
    {
        for (const char* p = inASCII; *p; ++p)
            fText.push_back(char16_t(uBYTE(*p)));
    }
    const XMLCh* Get() const { return reinterpret_cast<const XMLCh*>(fText.c_str()); }
    operator const XMLCh*() const { return Get(); }

private:
    std::u16string fText;
};

// Refuses every external entity and DTD, except those that map into a registered local folder
// when the caller allowed them. A refusal is remembered so the parse can report it precisely.
class VXMLEntityGuard : public xercesc::XMLEntityResolver {
public:
    VXMLEntityGuard(bool inAllowLocal, const std::vector<std::pair<VString, VString>>& inFolders)
        : fAllowLocal(inAllowLocal), fFolders(inFolders)
    {
    }

    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* inIdentifier) override;

    bool WasRefused() const { return fRefused; }
    const VString& GetRefusedID() const { return fRefusedID; }

private:
    bool fAllowLocal;
    const std::vector<std::pair<VString, VString>>& fFolders;
    bool fRefused = false;
    VString fRefusedID;
};

// Applies the settings every parser of ours uses: no network, no default entity resolution,
// a cap on entity expansions, no schema, validation only on request. The scanner-level setters are
// shared by the SAX and DOM parsers, hence the template.
template <class Parser>
void ConfigureSafeParser(Parser& ioParser, xercesc::SecurityManager& ioSecurity, VXMLEntityGuard& ioGuard, bool inValidate,
                         bool inLoadExternalDTD, sLONG inMaxExpansions)
{
    ioSecurity.setEntityExpansionLimit(XMLSize_t(inMaxExpansions));
    ioParser.setSecurityManager(&ioSecurity);
    ioParser.setDisableDefaultEntityResolution(true);
    ioParser.setXMLEntityResolver(&ioGuard);
    ioParser.setLoadExternalDTD(inLoadExternalDTD);
    ioParser.setDoSchema(false);
    ioParser.setDoNamespaces(false);
    ioParser.setValidationScheme(inValidate ? Parser::Val_Always : Parser::Val_Never);
    ioParser.setExitOnFirstFatalError(true);
    ioParser.setValidationConstraintFatal(true);
}

// True when a fatal error message tells that the expansion cap stopped the parse.
bool IsEntityExpansionMessage(const VString& inMessage);

// The message of a parse error with its place: "<message> [line: 3, column 7]".
VString DescribeParseError(const xercesc::SAXParseException& inError);

}  // namespace markon_internal
}  // namespace qov
