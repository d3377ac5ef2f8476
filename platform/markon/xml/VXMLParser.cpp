// The XML parser wrapper over the xerces-c SAX parser.
#include "platform/markon/xml/VXMLParser.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include <bit>
#include <cerrno>
#include <fstream>
#include <mutex>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/markon/xml/IXMLHandler.h"
#include "platform/markon/xml/XMLErrors.h"
#include "platform/markon/xml/XercesSupport.h"

namespace qov {

using namespace markon_internal;

// ---------------------------------------------------------------------------------------------
// Errors

VError ThrowXMLError(VError inError)
{
    return vThrowError(inError);
}

VError ThrowXMLError(VError inError, const VString& inMessage)
{
    return vThrowError(inError, inMessage);
}

// ---------------------------------------------------------------------------------------------
// Library start and stop

namespace {
std::mutex sXMLParserInitMutex;
int sXMLParserUsers = 0;
bool sXMLParserStarted = false;
}  // namespace

bool VXMLParser::Init()
{
    std::lock_guard<std::mutex> lock(sXMLParserInitMutex);
    ++sXMLParserUsers;
    return true;
}

bool VXMLParser::Start()
{
    std::lock_guard<std::mutex> lock(sXMLParserInitMutex);
    if (sXMLParserUsers == 0) {
        ThrowXMLError(VE_XML_NOT_INITIALIZED);
        return false;
    }
    if (sXMLParserStarted)
        return true;
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
        ThrowXMLError(VE_XML_INIT_FAILED, ToVString(e.getMessage()));
        return false;
    } catch (...) {
        ThrowXMLError(VE_XML_INIT_FAILED);
        return false;
    }
    sXMLParserStarted = true;
    return true;
}

void VXMLParser::DeInit()
{
    std::lock_guard<std::mutex> lock(sXMLParserInitMutex);
    if (sXMLParserUsers == 0)
        return;
    if (--sXMLParserUsers == 0 && sXMLParserStarted) {
        sXMLParserStarted = false;
        try {
            xercesc::XMLPlatformUtils::Terminate();
        } catch (...) {
        }
    }
}

bool VXMLParser::IsInitialized()
{
    std::lock_guard<std::mutex> lock(sXMLParserInitMutex);
    return sXMLParserUsers > 0;
}

// ---------------------------------------------------------------------------------------------
// Entity guard

namespace markon_internal {

VString DescribeParseError(const xercesc::SAXParseException& inError)
{
    VString message = ToVString(inError.getMessage());
    message.AppendCString(" [line: ");
    message.AppendLong8(sLONG8(inError.getLineNumber()));
    message.AppendCString(", column ");
    message.AppendLong8(sLONG8(inError.getColumnNumber()));
    message.AppendCString("]");
    return message;
}

bool IsEntityExpansionMessage(const VString& inMessage)
{
    return inMessage.FindRawString(VString("entity expansions")) > 0;
}

VError ThrowBoundsError(bool inTooDeep, const VString& inPlace, bool inTooLarge, VString& ioMessage)
{
    if (inTooDeep) {
        ioMessage = VString("elements nested more than ");
        ioMessage.AppendLong8(VXMLParser::kMaxElementDepth);
        ioMessage.AppendCString(" deep ");
        ioMessage.AppendString(inPlace);
        return ThrowXMLError(VE_XML_TOO_DEEP, ioMessage);
    }
    if (!IsEntityExpansionMessage(ioMessage))
        return VE_OK;
    if (inTooLarge) {
        VString place = ioMessage;
        ioMessage = VString("entity expansions deliver more than ");
        ioMessage.AppendLong8(VXMLParser::kMaxExpandedCharacters);
        ioMessage.AppendCString(" characters: ");
        ioMessage.AppendString(place);
    }
    return ThrowXMLError(VE_XML_ENTITY_EXPANSION, ioMessage);
}

xercesc::InputSource* VXMLEntityGuard::resolveEntity(xercesc::XMLResourceIdentifier* inIdentifier)
{
    VString systemID = inIdentifier ? ToVString(inIdentifier->getSystemId()) : VString();
    if (fAllowLocal) {
        for (const auto& [prefix, folder] : fFolders) {
            if (prefix.IsEmpty() || systemID.GetLength() <= prefix.GetLength())
                continue;
            if (!systemID.GetSubString(1, prefix.GetLength()).EqualToStringRaw(prefix))
                continue;
            VString relative = systemID.GetSubString(prefix.GetLength() + 1, systemID.GetLength() - prefix.GetLength());
            // The rest of the id names a file inside the folder and nothing else: no parent steps,
            // no absolute path, no second scheme.
            std::vector<VString> parts;
            relative.GetSubStrings(UniChar('/'), parts, true, false);
            bool safe = !parts.empty();
            for (const VString& part : parts) {
                if (part.IsEmpty() || part.EqualToStringRaw(VString("..")) || part.EqualToStringRaw(VString(".")) ||
                    part.FindUniChar(UniChar('\\')) > 0 || part.FindUniChar(UniChar(':')) > 0)
                    safe = false;
            }
            if (!safe)
                break;
            std::string path = folder.ToUTF8();
            if (path.empty() || path.back() != '/')
                path.push_back('/');
            path += relative.ToUTF8();
            std::ifstream in(path, std::ios::binary);
            if (!in)
                break;
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            XMLByte* copy = new XMLByte[bytes.size() + 1];   // adopted by the input source
            memcpy(copy, bytes.data(), bytes.size());
            auto* source = new xercesc::MemBufInputSource(copy, XMLSize_t(bytes.size()), inIdentifier->getSystemId(), true);
            return source;
        }
    }
    fRefused = true;
    fRefusedID = systemID;
    // The entity reads as one blank and the caller fails the whole parse with VE_XML_ENTITY_REFUSED.
    // (Throwing from here, or answering a source of no bytes, makes xerces leak what it was scanning.)
    static const XMLByte sBlank[1] = {' '};
    return new xercesc::MemBufInputSource(sBlank, 1, inIdentifier ? inIdentifier->getSystemId() : u"", false);
}

}  // namespace markon_internal

// ---------------------------------------------------------------------------------------------
// SAX bridge: turns the parser's flat events into calls on the handler tree.

namespace {

class VXMLParserSAXBridge : public xercesc::HandlerBase {
public:
    VXMLParserSAXBridge(IXMLHandler* inRoot, bool inKeepWhiteSpace) : fKeepWhiteSpace(inKeepWhiteSpace)
    {
        inRoot->Retain();
        fStack.push_back(inRoot);
    }
    ~VXMLParserSAXBridge() override
    {
        for (IXMLHandler* handler : fStack)
            handler->Release();
    }

    void startElement(const XMLCh* const inName, xercesc::AttributeList& inAttributes) override
    {
        if (fSkipDepth > 0) {
            ++fSkipDepth;
            return;
        }
        _FlushText();
        VString name = ToVString(inName);
        IXMLHandler* child = fStack.back()->StartElement(name);
        if (child == nullptr) {
            fSkipDepth = 1;
            return;
        }
        fStack.push_back(child);
        for (XMLSize_t i = 0; i < inAttributes.getLength(); ++i)
            child->SetAttribute(ToVString(inAttributes.getName(i)), ToVString(inAttributes.getValue(i)));
    }

    void endElement(const XMLCh* const inName) override
    {
        if (fSkipDepth > 0) {
            --fSkipDepth;
            return;
        }
        _FlushText();
        if (fStack.size() <= 1)
            return;
        IXMLHandler* handler = fStack.back();
        fStack.pop_back();
        handler->EndElement(ToVString(inName));
        handler->Release();
    }

    void characters(const XMLCh* const inChars, const XMLSize_t inLength) override
    {
        if (fSkipDepth == 0 && fStack.size() > 1)
            fText.append(reinterpret_cast<const char16_t*>(inChars), inLength);
    }

    void ignorableWhitespace(const XMLCh* const inChars, const XMLSize_t inLength) override
    {
        if (fKeepWhiteSpace)
            characters(inChars, inLength);
    }

    void processingInstruction(const XMLCh* const inTarget, const XMLCh* const inData) override
    {
        if (fSkipDepth > 0)
            return;
        _FlushText();
        VString target = ToVString(inTarget);
        VString data = ToVString(inData);
        IXMLHandler* handler = fStack.back();
        if (target.EqualToStringRaw(VString("xml-stylesheet"))) {
            handler->StartStyleSheet();
            _ReportPseudoAttributes(handler, data);
            handler->EndStyleSheet();
        } else {
            handler->processingInstruction(target, data);
        }
    }

    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& inError) override { _Record(inError); throw inError; }
    void fatalError(const xercesc::SAXParseException& inError) override { _Record(inError); throw inError; }

    bool HasError() const { return fHasError; }
    const VString& GetMessage() const { return fMessage; }

private:
    void _Record(const xercesc::SAXParseException& inError)
    {
        if (fHasError)
            return;
        fHasError = true;
        fMessage = DescribeParseError(inError);
    }

    void _FlushText()
    {
        if (fText.empty())
            return;
        bool onlySpace = true;
        for (char16_t c : fText) {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                onlySpace = false;
                break;
            }
        }
        if (!onlySpace || fKeepWhiteSpace)
            fStack.back()->SetText(VString(std::u16string_view(fText)));
        fText.clear();
    }

    // Pseudo-attributes of an xml-stylesheet instruction: name="value" or name='value', separated by blanks.
    static void _ReportPseudoAttributes(IXMLHandler* inHandler, const VString& inData)
    {
        std::u16string_view data = inData.View();
        size_t i = 0;
        auto isSpace = [](char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
        while (i < data.size()) {
            while (i < data.size() && isSpace(data[i]))
                ++i;
            size_t nameStart = i;
            while (i < data.size() && data[i] != '=' && !isSpace(data[i]))
                ++i;
            std::u16string_view name = data.substr(nameStart, i - nameStart);
            while (i < data.size() && isSpace(data[i]))
                ++i;
            if (name.empty() || i >= data.size() || data[i] != '=')
                return;
            ++i;
            while (i < data.size() && isSpace(data[i]))
                ++i;
            if (i >= data.size() || (data[i] != '"' && data[i] != '\''))
                return;
            char16_t quote = data[i++];
            size_t valueStart = i;
            while (i < data.size() && data[i] != quote)
                ++i;
            if (i >= data.size())
                return;
            inHandler->SetStyleSheetAttribute(VString(name), VString(data.substr(valueStart, i - valueStart)));
            ++i;
        }
    }

    std::vector<IXMLHandler*> fStack;   // each holds one reference
    std::u16string fText;
    sLONG fSkipDepth = 0;
    bool fKeepWhiteSpace;
    bool fHasError = false;
    VString fMessage;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Parsing

void VXMLParser::AddLocalEntityFolder(const VString& inSystemIDPrefix, const VString& inPosixFolderPath)
{
    fEntityFolders.emplace_back(inSystemIDPrefix, inPosixFolderPath);
}

bool VXMLParser::Parse(const VString& inText, IXMLHandler* inHandler, uLONG inOptions)
{
    // The text is already decoded: hand xerces its UTF-16 units and make it ignore the declared
    // encoding, which describes bytes that no longer exist.
    const UniChar* units = inText.GetCPointer();
    VSize size = VSize(inText.GetLength()) * sizeof(UniChar);
    if constexpr (std::endian::native == std::endian::little)
        return _Parse(units, size, "UTF-16LE", inHandler, inOptions);
    else
        return _Parse(units, size, "UTF-16BE", inHandler, inOptions);
}

bool VXMLParser::Parse(const void* inBytes, VSize inSize, IXMLHandler* inHandler, uLONG inOptions)
{
    return _Parse(inBytes, inSize, nullptr, inHandler, inOptions);
}

bool VXMLParser::Parse(const VFile& inFile, IXMLHandler* inHandler, uLONG inOptions)
{
    VString pathText;
    inFile.GetPath(pathText, FPS_POSIX);
    std::ifstream in(pathText.ToUTF8(), std::ios::binary);
    if (!in) {
        fLastErrorMessage.Clear();
        vThrowErrorWithPath(VE_FILE_NOT_FOUND, pathText, errno);
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        fLastErrorMessage.Clear();
        vThrowErrorWithPath(VE_FILE_CANNOT_READ, pathText, errno);
        return false;
    }
    return _Parse(bytes.data(), bytes.size(), nullptr, inHandler, inOptions);
}

bool VXMLParser::_Parse(const void* inBytes, VSize inSize, const char* inForcedEncoding, IXMLHandler* inHandler,
                        uLONG inOptions)
{
    fLastErrorMessage.Clear();
    if (inHandler == nullptr) {
        vThrowError(VE_INVALID_PARAMETER);
        return false;
    }
    if (!Start())
        return false;

    bool allowLocal = (inOptions & XML_AllowLocalEntities) != 0;
    VXMLParserSAXBridge bridge(inHandler, (inOptions & XML_KeepWhiteSpaceText) != 0);
    VXMLEntityGuard guard(allowLocal, fEntityFolders);
    xercesc::SecurityManager security;
    VBoundedXMLParser<xercesc::SAXParser> parser(security, kMaxElementDepth, kMaxEntityExpansions,
                                                 kMaxExpandedCharacters);
    VError error = VE_OK;
    try {
        ConfigureSafeParser(parser, security, guard, (inOptions & XML_Validate) != 0, allowLocal, kMaxEntityExpansions);
        parser.setDocumentHandler(&bridge);
        parser.setErrorHandler(&bridge);
        // With a declaration handler the scanner reports the entity declarations, which the
        // bounds on expansion need (the bridge itself ignores them).
        parser.setDTDHandler(&bridge);
        xercesc::MemBufInputSource source(static_cast<const XMLByte*>(inBytes), XMLSize_t(inSize), "VXMLParser", false);
        if (inForcedEncoding != nullptr)
            source.setEncoding(StXMLString(inForcedEncoding));
        parser.parse(source);
        if (parser.getErrorCount() > 0 && !bridge.HasError())
            error = VE_XML_PARSE_ERROR;
    } catch (const VXMLTooDeep&) {
        error = VE_XML_TOO_DEEP;
    } catch (const xercesc::SAXParseException&) {
        error = VE_XML_PARSE_ERROR;
    } catch (const xercesc::SAXException& e) {
        error = VE_XML_PARSE_ERROR;
        if (!bridge.HasError())
            fLastErrorMessage = ToVString(e.getMessage());
    } catch (const xercesc::XMLException& e) {
        error = VE_XML_PARSE_ERROR;
        fLastErrorMessage = ToVString(e.getMessage());
    } catch (...) {
        error = VE_XML_PARSE_ERROR;
    }
    if (bridge.HasError())
        fLastErrorMessage = bridge.GetMessage();

    if (guard.WasRefused()) {
        fLastErrorMessage = guard.GetRefusedID();
        ThrowXMLError(VE_XML_ENTITY_REFUSED, guard.GetRefusedID());
        return false;
    }
    if (error != VE_OK) {
        if (ThrowBoundsError(parser.WasTooDeep(), parser.GetTooDeepPlace(), parser.WereExpansionsTooLarge(),
                             fLastErrorMessage) == VE_OK)
            ThrowXMLError(error, fLastErrorMessage);
        return false;
    }
    return true;
}

}  // namespace qov
