// Internal to markon: xerces-c glue shared by the parser, the DOM helpers and the bag reader.
#pragma once

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/RefVectorOf.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <algorithm>
#include <string>
#include <type_traits>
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

// Thrown from inside a scan to stop a document nested deeper than allowed (the scanner has no
// error of its own for that); the parse entries catch it and report VE_XML_TOO_DEEP.
struct VXMLTooDeep {};

// The scanner checks its expansion count against its limit but does not tell the count: a derived
// name reaches the protected member, to read it.
struct VXMLScannerExpansions : xercesc::XMLScanner {
    static XMLSize_t Count(const xercesc::XMLScanner& inScanner)
    {
        return inScanner.*(&VXMLScannerExpansions::fEntityExpansionCount);
    }
};

// A xerces parser (SAX or DOM) that bounds what a document may cost beyond its own size:
// - Elements nest at most inMaxDepth deep: the next level stops the scan (VXMLTooDeep), before
//   anything that walks the tree recursively (bag release, DOM serialiser) can meet it.
// - Entity expansions deliver at most inMaxExpanded characters in all, not only inMaxExpansions
//   expansions. One expansion delivers at most the longest entity value declared so far (an
//   entity used inside another is an expansion of its own), so:
//     1. at each internal declaration that makes the longest value longer, the expansions done
//        since the last step are charged at the longest value known during them;
//     2. the expansions still allowed become what is left of the characters divided by the new
//        longest value (and never more than what is left of the count);
//     3. the scanner gets that limit, which also restarts its count (hence the charging of 1.).
//   External entities come only from the folders the caller registered and are not charged.
template <class Parser>
class VBoundedXMLParser : public Parser {
public:
    VBoundedXMLParser(xercesc::SecurityManager& ioSecurity, sLONG inMaxDepth, sLONG inMaxExpansions,
                      sLONG8 inMaxExpanded)
        : fSecurity(ioSecurity), fMaxDepth(inMaxDepth), fMaxExpansions(XMLSize_t(inMaxExpansions)),
          fMaxExpanded(XMLSize_t(inMaxExpanded))
    {
    }

    // Whether the scan stopped on the depth, or on expansions limited by the characters they deliver.
    bool WasTooDeep() const { return fTooDeep; }
    bool WereExpansionsTooLarge() const { return fLimitedBySize; }
    // The place where the depth was passed: "[line: 3, column 7]".
    const VString& GetTooDeepPlace() const { return fTooDeepPlace; }

    void startElement(const xercesc::XMLElementDecl& inDecl, const unsigned int inURI, const XMLCh* const inPrefix,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& inAttributes, const XMLSize_t inCount,
                      const bool inEmpty, const bool inRoot) override
    {
        if (++fDepth > fMaxDepth) {
            fTooDeep = true;
            if (const xercesc::Locator* where = _Scanner().getLocator()) {
                fTooDeepPlace.AppendCString("[line: ");
                fTooDeepPlace.AppendLong8(sLONG8(where->getLineNumber()));
                fTooDeepPlace.AppendCString(", column ");
                fTooDeepPlace.AppendLong8(sLONG8(where->getColumnNumber()));
                fTooDeepPlace.AppendCString("]");
            }
            throw VXMLTooDeep();
        }
        // An empty element may be ended from inside the base call or not at all: count it here.
        fInStart = true;
        Parser::startElement(inDecl, inURI, inPrefix, inAttributes, inCount, inEmpty, inRoot);
        fInStart = false;
        if (inEmpty)
            --fDepth;
    }

    void endElement(const xercesc::XMLElementDecl& inDecl, const unsigned int inURI, const bool inRoot,
                    const XMLCh* const inPrefix) override
    {
        if (!fInStart)
            --fDepth;
        Parser::endElement(inDecl, inURI, inRoot, inPrefix);
    }

    void entityDecl(const xercesc::DTDEntityDecl& inDecl, const bool inIsPE, const bool inIgnored) override
    {
        Parser::entityDecl(inDecl, inIsPE, inIgnored);
        if (inDecl.isExternal() || inDecl.getValueLen() <= fLongest)
            return;
        const xercesc::XMLScanner& scanner = _Scanner();
        XMLSize_t done = VXMLScannerExpansions::Count(scanner);
        fExpansionsDone += done;
        fCharactersDone += done * fLongest;
        fLongest = inDecl.getValueLen();
        XMLSize_t byCount = fMaxExpansions - std::min(fExpansionsDone, fMaxExpansions);
        XMLSize_t bySize = fCharactersDone >= fMaxExpanded ? 0 : (fMaxExpanded - fCharactersDone) / fLongest;
        fLimitedBySize = bySize < byCount;
        fSecurity.setEntityExpansionLimit(std::min(byCount, bySize));
        const_cast<xercesc::XMLScanner&>(scanner).setSecurityManager(&fSecurity);
    }

private:
    const xercesc::XMLScanner& _Scanner() const
    {
        if constexpr (std::is_pointer_v<decltype(this->getScanner())>)
            return *this->getScanner();
        else
            return this->getScanner();
    }

    xercesc::SecurityManager& fSecurity;
    sLONG fMaxDepth;
    XMLSize_t fMaxExpansions;
    XMLSize_t fMaxExpanded;
    sLONG fDepth = 0;
    bool fInStart = false;
    bool fTooDeep = false;
    VString fTooDeepPlace;
    XMLSize_t fLongest = 0;
    XMLSize_t fExpansionsDone = 0;
    XMLSize_t fCharactersDone = 0;
    bool fLimitedBySize = false;
};

// True when a fatal error message tells that the expansion cap stopped the parse.
bool IsEntityExpansionMessage(const VString& inMessage);

// The error of a scan that a VBoundedXMLParser stopped, thrown with its message (ioMessage gets
// it): VE_XML_TOO_DEEP, or VE_XML_ENTITY_EXPANSION when the scanner's message tells of the
// expansion cap (worded for the characters when those limited it). VE_OK, nothing thrown and the
// message untouched, for any other error.
VError ThrowBoundsError(bool inTooDeep, const VString& inPlace, bool inTooLarge, VString& ioMessage);

// The message of a parse error with its place: "<message> [line: 3, column 7]".
VString DescribeParseError(const xercesc::SAXParseException& inError);

}  // namespace markon_internal
}  // namespace qov
