// DOM helpers over xerces-c.
#include "platform/markon/xml/IXMLDomWrapper.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLChar.hpp>

#include <bit>
#include <type_traits>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/markon/xml/VXMLParser.h"
#include "platform/markon/xml/XMLErrors.h"
#include "platform/markon/xml/XercesSupport.h"

static_assert(std::is_same_v<xercesc::DOMDocument, xercesc_3_2::DOMDocument>,
              "IXMLDomWrapper.h names the xerces namespace of the installed version");

namespace qov {

using namespace markon_internal;

namespace {

class VDomWrapperErrorHandler : public xercesc::ErrorHandler {
public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& inError) override { _Record(inError); }
    void fatalError(const xercesc::SAXParseException& inError) override { _Record(inError); }
    void resetErrors() override {}

    bool fFailed = false;
    VString fMessage;

private:
    void _Record(const xercesc::SAXParseException& inError)
    {
        if (fFailed)
            return;
        fFailed = true;
        fMessage = DescribeParseError(inError);
    }
};

bool DomWrapperEncodingIs(const VString& inEncoding, const char* inName)
{
    return inEncoding.EqualToString(VString(inName), false);
}

}  // namespace

namespace {

// Both ParseDocument forms: bytes, with a forced encoding when the text was already decoded.
xercesc::DOMDocument* DomWrapperParse(const void* inBytes, VSize inSize, const char* inForcedEncoding, uLONG inOptions,
                                      const VXMLParser* inParser, VString* outErrorMessage)
{
    if (!VXMLParser::Start())
        return nullptr;
    std::vector<std::pair<VString, VString>> noFolders;
    const auto& folders = inParser ? inParser->GetLocalEntityFolders() : noFolders;
    bool allowLocal = (inOptions & XML_AllowLocalEntities) != 0;
    VXMLEntityGuard guard(allowLocal, folders);
    VDomWrapperErrorHandler errors;
    xercesc::SecurityManager security;
    xercesc::DOMDocument* document = nullptr;
    VBoundedXMLParser<xercesc::XercesDOMParser> parser(security, VXMLParser::kMaxElementDepth,
                                                       VXMLParser::kMaxEntityExpansions,
                                                       VXMLParser::kMaxExpandedCharacters);
    try {
        ConfigureSafeParser(parser, security, guard, (inOptions & XML_Validate) != 0, allowLocal,
                            VXMLParser::kMaxEntityExpansions);
        parser.setDoNamespaces(true);
        parser.setCreateEntityReferenceNodes(false);
        parser.setErrorHandler(&errors);
        xercesc::MemBufInputSource source(static_cast<const XMLByte*>(inBytes), XMLSize_t(inSize), "IXMLDomWrapper", false);
        if (inForcedEncoding != nullptr)
            source.setEncoding(StXMLString(inForcedEncoding));
        parser.parse(source);
        if (!errors.fFailed && parser.getErrorCount() == 0)
            document = parser.adoptDocument();
    } catch (const VXMLTooDeep&) {
        errors.fFailed = true;
    } catch (const xercesc::XMLException& e) {
        if (!errors.fFailed)
            errors.fMessage = ToVString(e.getMessage());
        errors.fFailed = true;
    } catch (const xercesc::SAXException& e) {
        if (!errors.fFailed)
            errors.fMessage = ToVString(e.getMessage());
        errors.fFailed = true;
    } catch (const xercesc::DOMException& e) {
        if (!errors.fFailed)
            errors.fMessage = ToVString(e.getMessage());
        errors.fFailed = true;
    } catch (...) {
        errors.fFailed = true;
    }
    if (document != nullptr && (document->getDocumentElement() == nullptr || guard.WasRefused())) {
        document->release();
        document = nullptr;
    }
    VString message;
    if (document == nullptr) {
        if (guard.WasRefused()) {
            message = guard.GetRefusedID();
            ThrowXMLError(VE_XML_ENTITY_REFUSED, message);
        } else {
            message = errors.fMessage;
            if (ThrowBoundsError(parser.WasTooDeep(), parser.GetTooDeepPlace(), parser.WereExpansionsTooLarge(),
                                 message) == VE_OK)
                ThrowXMLError(VE_XML_PARSE_ERROR, message);
        }
    }
    if (outErrorMessage)
        *outErrorMessage = message;
    return document;
}

}  // namespace

xercesc::DOMDocument* IXMLDomWrapper::ParseDocument(const VString& inText, uLONG inOptions, const VXMLParser* inParser,
                                                    VString* outErrorMessage)
{
    // The text is already decoded: parse its UTF-16 units whatever the declaration says.
    const char* encoding = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    return DomWrapperParse(inText.GetCPointer(), VSize(inText.GetLength()) * sizeof(UniChar), encoding, inOptions, inParser,
                           outErrorMessage);
}

xercesc::DOMDocument* IXMLDomWrapper::ParseDocument(const void* inBytes, VSize inSize, uLONG inOptions,
                                                    const VXMLParser* inParser, VString* outErrorMessage)
{
    return DomWrapperParse(inBytes, inSize, nullptr, inOptions, inParser, outErrorMessage);
}

xercesc::DOMDocument* IXMLDomWrapper::CreateDocument(const VString& inRootName, const VString* inNamespaceURI)
{
    if (!VXMLParser::Start())
        return nullptr;
    try {
        xercesc::DOMImplementation* impl = xercesc::DOMImplementationRegistry::getDOMImplementation(StXMLString("LS"));
        if (impl == nullptr) {
            ThrowXMLError(VE_XML_INIT_FAILED);
            return nullptr;
        }
        bool withNamespace = inNamespaceURI != nullptr && !inNamespaceURI->IsEmpty();
        return impl->createDocument(withNamespace ? StXMLString(*inNamespaceURI).Get() : nullptr,
                                    StXMLString(inRootName), nullptr);
    } catch (const xercesc::DOMException& e) {
        ThrowXMLError(VE_XML_INVALID_NAME, inRootName);
    } catch (...) {
        ThrowXMLError(VE_XML_INVALID_NAME, inRootName);
    }
    return nullptr;
}

xercesc::DOMElement* IXMLDomWrapper::CreateElement(xercesc::DOMDocument* inDocument, xercesc::DOMElement* inParent,
                                                   const VString& inName)
{
    if (inDocument == nullptr) {
        vThrowError(VE_INVALID_PARAMETER);
        return nullptr;
    }
    StXMLString name(inName);
    if (!xercesc::XMLChar1_0::isValidName(name.Get(), xercesc::XMLString::stringLen(name.Get()))) {
        ThrowXMLError(VE_XML_INVALID_NAME, inName);
        return nullptr;
    }
    try {
        // The namespace in force at the parent for the name's prefix (or the default namespace).
        const XMLCh* namespaceURI = nullptr;
        if (inParent != nullptr) {
            VIndex colon = inName.FindUniChar(UniChar(':'));
            if (colon > 0)
                namespaceURI = inParent->lookupNamespaceURI(StXMLString(inName.GetSubString(1, colon - 1)).Get());
            else
                namespaceURI = inParent->lookupNamespaceURI(nullptr);
        }
        if (namespaceURI != nullptr && *namespaceURI != 0)
            return inDocument->createElementNS(namespaceURI, name.Get());
        return inDocument->createElement(name.Get());
    } catch (...) {
        ThrowXMLError(VE_XML_INVALID_NAME, inName);
    }
    return nullptr;
}

VSize IXMLDomWrapper::GetByteOrderMark(const VString& inEncoding, uBYTE outMark[4])
{
    // The serialiser writes UTF-16 and UTF-32 in this machine's order (little-endian here).
    if (DomWrapperEncodingIs(inEncoding, "UTF-8")) {
        outMark[0] = 0xEF;
        outMark[1] = 0xBB;
        outMark[2] = 0xBF;
        return 3;
    }
    if (DomWrapperEncodingIs(inEncoding, "UTF-16")) {
        outMark[0] = 0xFF;
        outMark[1] = 0xFE;
        return 2;
    }
    if (DomWrapperEncodingIs(inEncoding, "UTF-32") || DomWrapperEncodingIs(inEncoding, "UCS4") ||
        DomWrapperEncodingIs(inEncoding, "UCS-4") || DomWrapperEncodingIs(inEncoding, "UCS_4")) {
        outMark[0] = 0xFF;
        outMark[1] = 0xFE;
        outMark[2] = 0;
        outMark[3] = 0;
        return 4;
    }
    return 0;
}

bool IXMLDomWrapper::SerializeToMemory(const xercesc::DOMNode* inNode, VMemoryBuffer& outBytes, uLONG inOptions,
                                       const VString* inEncoding)
{
    outBytes.SetSize(0);
    if (inNode == nullptr) {
        vThrowError(VE_INVALID_PARAMETER);
        return false;
    }
    VString encoding = (inEncoding && !inEncoding->IsEmpty()) ? *inEncoding : VString("UTF-8");
    if (!VXMLParser::Start())
        return false;
    try {
        xercesc::DOMImplementation* impl = xercesc::DOMImplementationRegistry::getDOMImplementation(StXMLString("LS"));
        if (impl == nullptr) {
            ThrowXMLError(VE_XML_NOT_INITIALIZED);
            return false;
        }
        xercesc::DOMLSSerializer* serializer = impl->createLSSerializer();
        xercesc::DOMLSOutput* output = impl->createLSOutput();
        xercesc::MemBufFormatTarget target(1023);
        xercesc::DOMConfiguration* config = serializer->getDomConfig();
        bool pretty = (inOptions & XMLSerialize_PrettyPrint) != 0;
        bool isDocument = inNode->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE;
        bool withMark = (inOptions & XMLSerialize_ByteOrderMark) != 0;
        if (config->canSetParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, pretty))
            config->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, pretty);
        // xerces' own flavour of pretty-printing adds blank lines around elements; keep plain lines.
        if (config->canSetParameter(xercesc::XMLUni::fgDOMWRTXercesPrettyPrint, false))
            config->setParameter(xercesc::XMLUni::fgDOMWRTXercesPrettyPrint, false);
        if (config->canSetParameter(xercesc::XMLUni::fgDOMWRTBOM, withMark && isDocument))
            config->setParameter(xercesc::XMLUni::fgDOMWRTBOM, withMark && isDocument);
        bool declaration = (inOptions & XMLSerialize_NoDeclaration) == 0;
        if (config->canSetParameter(xercesc::XMLUni::fgDOMXMLDeclaration, declaration))
            config->setParameter(xercesc::XMLUni::fgDOMXMLDeclaration, declaration);
        serializer->setNewLine(StXMLString("\n"));
        StXMLString encodingName(encoding);
        output->setEncoding(encodingName);
        output->setByteStream(&target);
        bool ok = serializer->write(inNode, output);
        output->release();
        serializer->release();
        if (!ok) {
            ThrowXMLError(VE_XML_SERIALIZE_FAILED);
            return false;
        }
        // Below document level the serialiser writes no mark: add it so that every result of
        // this call with the option starts the same way.
        if (withMark && !isDocument) {
            uBYTE mark[4];
            VSize markSize = GetByteOrderMark(encoding, mark);
            if (markSize > 0 && !outBytes.PutDataAmortized(0, mark, markSize)) {
                vThrowError(VE_MEMORY_FULL);
                return false;
            }
        }
        if (!outBytes.PutDataAmortized(outBytes.GetDataSize(), target.getRawBuffer(), VSize(target.getLen()))) {
            vThrowError(VE_MEMORY_FULL);
            return false;
        }
        return true;
    } catch (const xercesc::DOMException& e) {
        ThrowXMLError(VE_XML_SERIALIZE_FAILED, ToVString(e.getMessage()));
    } catch (const xercesc::XMLException& e) {
        ThrowXMLError(VE_XML_SERIALIZE_FAILED, ToVString(e.getMessage()));
    } catch (...) {
        ThrowXMLError(VE_XML_SERIALIZE_FAILED);
    }
    return false;
}

bool IXMLDomWrapper::SerializeToString(const xercesc::DOMNode* inNode, VString& outText, uLONG inOptions)
{
    VMemoryBuffer bytes;
    VString utf8("UTF-8");
    if (!SerializeToMemory(inNode, bytes, inOptions & ~uLONG(XMLSerialize_ByteOrderMark), &utf8))
        return false;
    outText.FromUTF8(std::string_view(static_cast<const char*>(bytes.GetDataPtr()), bytes.GetDataSize()));
    return true;
}

bool IXMLDomWrapper::CopyMemBufFormatTargetToBlob(VBlob& ioBlob, VSize inOffset, VSize& outLength,
                                                  const xercesc::MemBufFormatTarget* inTarget, const VString& inEncoding,
                                                  bool inTruncate)
{
    outLength = 0;
    if (inTarget == nullptr) {
        vThrowError(VE_INVALID_PARAMETER);
        return false;
    }
    VSize length = VSize(inTarget->getLen());
    VSize unit = 1;
    if (inEncoding.BeginsWith(VString("UTF-16"), false))
        unit = 2;
    else if (inEncoding.BeginsWith(VString("UTF-32"), false) || inEncoding.BeginsWith(VString("UCS"), false))
        unit = 4;
    if (length % unit != 0) {
        ThrowXMLError(VE_XML_SERIALIZE_FAILED, inEncoding);
        return false;
    }
    if (ioBlob.PutData(inTarget->getRawBuffer(), length, inOffset) != VE_OK)
        return false;
    if (inTruncate && ioBlob.SetSize(inOffset + length) != VE_OK)
        return false;
    outLength = length;
    return true;
}

}  // namespace qov
