// XML trees addressed by slash paths, bound to a file or not.
#include "app/prefs/VXmlPrefs.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VToolboxErrors.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFileDesc.h"
#include "platform/fundo/values/VArrayValue.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/xml/IXMLDomWrapper.h"
#include "platform/markon/xml/VXMLParser.h"

using namespace qov;
using xercesc::DOMElement;
using xercesc::DOMNode;

namespace {

VString XmlText(const XMLCh* inText)
{
    if (inText == nullptr)
        return VString();
    return VString(reinterpret_cast<const UniChar*>(inText), VIndex(xercesc::XMLString::stringLen(inText)));
}

std::u16string XmlChars(const VString& inText)
{
    return std::u16string(inText.View());
}

const XMLCh* AsXMLCh(const std::u16string& inText)
{
    return reinterpret_cast<const XMLCh*>(inText.c_str());
}

// Splits "Name[3]" into "Name" and 3; no index gives 0.
void SplitIndexedName(const VString& inToken, VString& outName, sLONG& outIndex)
{
    outName = inToken;
    outIndex = 0;
    VIndex open = inToken.FindUniChar(UniChar('['));
    if (open <= 0 || inToken.GetLength() < open + 2 || inToken.GetUniChar(inToken.GetLength()) != UniChar(']'))
        return;
    VString digits = inToken.GetSubString(open + 1, inToken.GetLength() - open - 1);
    sLONG index = 0;
    for (VIndex i = 1; i <= digits.GetLength(); ++i) {
        UniChar c = digits.GetUniChar(i);
        if (c < '0' || c > '9' || index > 100000000)
            return;
        index = index * 10 + sLONG(c - '0');
    }
    if (index <= 0)
        return;
    outName = inToken.GetSubString(1, open - 1);
    outIndex = index;
}

bool NameMatches(const DOMNode* inNode, const VString& inName)
{
    if (inNode == nullptr || inNode->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    const XMLCh* name = nullptr;
    if (inName.FindUniChar(UniChar(':')) <= 0)
        name = inNode->getLocalName();
    if (name == nullptr)
        name = inNode->getNodeName();
    return XmlText(name).EqualToStringRaw(inName);
}

DOMElement* FirstChildElementNamed(DOMElement* inParent, const VString& inName)
{
    for (DOMNode* child = inParent->getFirstChild(); child != nullptr; child = child->getNextSibling())
        if (NameMatches(child, inName))
            return static_cast<DOMElement*>(child);
    return nullptr;
}

// The element's text: its first child when that is a text node.
VString ElementText(const DOMElement* inElement)
{
    const DOMNode* child = inElement->getFirstChild();
    if (child != nullptr && child->getNodeType() == DOMNode::TEXT_NODE)
        return XmlText(child->getNodeValue());
    return VString();
}

// A new text node replaces the element's first child, or becomes its only child.
void SetElementText(DOMElement* ioElement, const VString& inText)
{
    std::u16string text = XmlChars(inText);
    DOMNode* node = ioElement->getOwnerDocument()->createTextNode(AsXMLCh(text));
    if (DOMNode* first = ioElement->getFirstChild())
        ioElement->replaceChild(node, first)->release();
    else
        ioElement->appendChild(node);
}

bool ParseDecimal(const VString& inText, long& outValue)
{
    std::string text = inText.ToUTF8();
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || errno == ERANGE)
        return false;
    outValue = value;
    return true;
}

VString ItemPath(const VString& inPath, sLONG inIndex)
{
    VString path(inPath);
    path.AppendCString("/Item");
    path.AppendLong(inIndex);
    return path;
}

VString CountPath(const VString& inPath)
{
    VString path(inPath);
    path.AppendCString("/ItemsCount");
    return path;
}

}  // namespace

// --- VXmlNodePath

VXmlNodePath::VXmlNodePath(const VString& inPath)
    : fRest(inPath),
      fStartsWithSlash(inPath.GetLength() > 0 && inPath.GetUniChar(1) == UniChar('/')),
      fSingleName(inPath.FindUniChar(UniChar('/')) <= 0)
{
}

bool VXmlNodePath::GetNextToken(VString& outToken)
{
    ++fTokenCount;
    // Separators in a row count as one.
    VIndex skip = 0;
    while (skip < fRest.GetLength() && fRest.GetUniChar(skip + 1) == UniChar('/'))
        ++skip;
    if (skip > 0)
        fRest.Remove(1, skip);
    if (fRest.IsEmpty())
        return false;
    VIndex slash = fRest.FindUniChar(UniChar('/'));
    if (slash <= 0) {
        outToken = fRest;
        fRest.Clear();
    } else {
        outToken = fRest.GetSubString(1, slash - 1);
        fRest.Remove(1, slash);
    }
    return true;
}

bool VXmlNodePath::HasMoreTokens() const
{
    for (VIndex i = 1; i <= fRest.GetLength(); ++i)
        if (fRest.GetUniChar(i) != UniChar('/'))
            return true;
    return false;
}

// --- VXmlPrefs

VXmlPrefs::VXmlPrefs() = default;

VXmlPrefs::~VXmlPrefs()
{
    _InitDomDocument();
}

void VXmlPrefs::_InitDomDocument()
{
    if (fDocument != nullptr)
        fDocument->release();
    fDocument = nullptr;
}

void VXmlPrefs::Clear()
{
    _InitDomDocument();
    fSerialized.Clear();
}

void VXmlPrefs::SetGlobalCreationNamespace(const char* inURI)
{
    if (inURI == nullptr)
        fCreationNamespace.reset();
    else
        fCreationNamespace = std::make_unique<VString>(inURI);
}

bool VXmlPrefs::InitFromXml(const char* inText, long inLength, unsigned char inValidate)
{
    _InitDomDocument();
    if (inText == nullptr || inLength <= 0)
        return true;
    VString message;
    fDocument = IXMLDomWrapper::ParseDocument(inText, VSize(inLength), inValidate ? uLONG(XML_Validate) : uLONG(0), nullptr, &message);
    if (fDocument == nullptr) {
        fParseError = message;
        return false;
    }
    return true;
}

bool VXmlPrefs::InitFromXml(const char* inText, unsigned char inValidate)
{
    return InitFromXml(inText, inText ? long(std::strlen(inText)) : 0, inValidate);
}

bool VXmlPrefs::InitFromXercesDoc(xercesc::DOMDocument* inDocument)
{
    if (inDocument == nullptr) {
        fDocument = nullptr;   // detached: its owner releases it
        return true;
    }
    _InitDomDocument();
    fDocument = inDocument;
    return fDocument->getDocumentElement() != nullptr;
}

// One step of a walk (see the header's PATHS). Answers the selected element, or null.
//  1. Empty tree: with create, a new document whose root is the token.
//  2. No current element: the root element when its name matches.
//  3. First token: the current element itself when its name matches.
//  4. Otherwise the children, elements only: the n-th match with "[n]", else the first (single
//     lookup) or all (multiple lookup).
//  5. With create and nothing selected, or always for the last token with append: missing
//     elements of an indexed name are appended first, then one new element, selected.
DOMElement* VXmlPrefs::_FindChilds(DOMElement* inCurrent, const VString& inToken, bool inCreate, bool inFirstToken,
                                   bool inLastToken, bool inSingle, bool inAppend, std::vector<DOMElement*>* outMatches)
{
    VString name;
    sLONG index = 0;
    SplitIndexedName(inToken, name, index);
    if (fDocument == nullptr) {
        if (!inCreate)
            return nullptr;
        fDocument = IXMLDomWrapper::CreateDocument(name, fCreationNamespace.get());
        if (fDocument == nullptr)
            return nullptr;
        DOMElement* root = fDocument->getDocumentElement();
        if (outMatches)
            outMatches->push_back(root);
        return root;
    }
    if (inCurrent == nullptr) {
        DOMElement* root = fDocument->getDocumentElement();
        if (root == nullptr || !NameMatches(root, name))
            return nullptr;
        if (outMatches)
            outMatches->push_back(root);
        return root;
    }
    if (inFirstToken) {
        if (!NameMatches(inCurrent, name))
            return nullptr;
        if (outMatches)
            outMatches->push_back(inCurrent);
        return inCurrent;
    }
    DOMElement* selected = nullptr;
    sLONG seen = 0;
    for (DOMNode* child = inCurrent->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (!NameMatches(child, name))
            continue;
        ++seen;
        DOMElement* element = static_cast<DOMElement*>(child);
        if (index > 0) {
            if (seen == index) {
                selected = element;
                if (outMatches)
                    outMatches->push_back(element);
                break;
            }
        } else if (inSingle) {
            selected = element;
            break;
        } else {
            if (selected == nullptr)
                selected = element;
            if (outMatches)
                outMatches->push_back(element);
        }
    }
    if (inCreate && (selected == nullptr || (inAppend && inLastToken))) {
        if (index > 0) {
            for (; seen + 1 < index; ++seen) {
                DOMElement* filler = IXMLDomWrapper::CreateElement(fDocument, inCurrent, name);
                if (filler == nullptr)
                    return nullptr;
                inCurrent->appendChild(filler);
            }
        }
        DOMElement* created = IXMLDomWrapper::CreateElement(fDocument, inCurrent, name);
        if (created == nullptr)
            return nullptr;
        inCurrent->appendChild(created);
        selected = created;
        if (outMatches)
            outMatches->push_back(created);
    }
    return selected;
}

DOMElement* VXmlPrefs::_WalkPath(const VString& inPath, bool inCreate)
{
    VXmlNodePath path(inPath);
    VString token;
    DOMElement* current = nullptr;
    bool first = true;
    bool any = false;
    while (path.GetNextToken(token)) {
        any = true;
        current = _FindChilds(current, token, inCreate, first, !path.HasMoreTokens(), true, false, nullptr);
        if (current == nullptr)
            return nullptr;
        first = false;
    }
    return any ? current : nullptr;
}

DOMElement* VXmlPrefs::FindNode(DOMElement* inStart, const VString& inPath, bool inCreate, bool inAppend)
{
    std::vector<DOMElement*> unused;
    if (fDocument == nullptr)
        return nullptr;
    DOMElement* start = inStart;
    if (start == nullptr) {
        DOMNode* first = fDocument->getFirstChild();
        while (first != nullptr && first->getNodeType() != DOMNode::ELEMENT_NODE)
            first = first->getNextSibling();
        start = static_cast<DOMElement*>(first);
        if (start == nullptr)
            return nullptr;
    }
    VXmlNodePath path(inPath);
    VString token;
    if (inAppend && path.IsSingleName()) {
        if (!path.GetNextToken(token))
            return nullptr;
        return _FindChilds(start, token, inCreate, false, true, true, inAppend, nullptr);
    }
    DOMElement* current = start;
    bool first = true;
    bool any = false;
    while (path.GetNextToken(token)) {
        any = true;
        current = _FindChilds(current, token, inCreate, first, !path.HasMoreTokens(), true, inAppend, nullptr);
        if (current == nullptr)
            return nullptr;
        first = false;
    }
    return any ? current : nullptr;
}

DOMElement* VXmlPrefs::FindNodes(DOMElement* inStart, const VString& inPath, std::vector<DOMElement*>& outNodes,
                                 bool inCreate, bool inAppend)
{
    outNodes.clear();
    if (fDocument == nullptr)
        return nullptr;
    DOMElement* current = inStart ? inStart : fDocument->getDocumentElement();
    if (current == nullptr)
        return nullptr;
    VXmlNodePath path(inPath);
    VString token;
    bool first = true;
    while (path.GetNextToken(token)) {
        bool last = !path.HasMoreTokens();
        if (last) {
            _FindChilds(current, token, inCreate, first, true, false, inAppend, &outNodes);
            return outNodes.empty() ? nullptr : outNodes.front();
        }
        current = _FindChilds(current, token, inCreate, first, false, true, false, nullptr);
        if (current == nullptr)
            return nullptr;
        first = false;
    }
    return nullptr;
}

// --- Getters

bool VXmlPrefs::GetNodeText(const VString& inPath, VString* outText)
{
    if (outText)
        outText->Clear();
    DOMElement* element = _WalkPath(inPath, false);
    if (element == nullptr)
        return false;
    if (outText)
        *outText = ElementText(element);
    return true;
}

bool VXmlPrefs::GetNodeLong(const VString& inPath, long* outValue)
{
    DOMElement* element = _WalkPath(inPath, false);
    long value = 0;
    if (element == nullptr || !ParseDecimal(ElementText(element), value))
        return false;
    if (outValue)
        *outValue = value;
    return true;
}

bool VXmlPrefs::GetNodeBool(const VString& inPath, bool* outValue)
{
    DOMElement* element = _WalkPath(inPath, false);
    if (element == nullptr)
        return false;
    VString text = ElementText(element);
    bool value;
    if (text.EqualToString(VString("true"), false))
        value = true;
    else if (text.EqualToString(VString("false"), false))
        value = false;
    else
        return false;
    if (outValue)
        *outValue = value;
    return true;
}

bool VXmlPrefs::GetNodeBool(const VString& inPath, unsigned char* outValue)
{
    bool value = false;
    if (!GetNodeBool(inPath, &value))
        return false;
    if (outValue)
        *outValue = value ? 1 : 0;
    return true;
}

bool VXmlPrefs::GetNodeHour(const VString& inPath, VTime& outTime)
{
    DOMElement* element = _WalkPath(inPath, false);
    VTime parsed;
    if (element == nullptr || !parsed.FromXMLString(ElementText(element)))
        return false;
    sWORD year, month, day, hour, minute, second, millisecond;
    parsed.GetUTCTime(year, month, day, hour, minute, second, millisecond);
    // A time of day: the date parts stay 0.
    outTime.FromMilliseconds(((sLONG8(hour) * 60 + minute) * 60 + second) * 1000 + millisecond);
    return true;
}

bool VXmlPrefs::GetNodeHour(const VString& inPath, VDuration* outDuration)
{
    if (outDuration == nullptr)
        return false;
    VTime time;
    if (!GetNodeHour(inPath, time))
        return false;
    outDuration->FromNbMilliseconds(time.GetMilliseconds() / 1000 * 1000);
    return true;
}

bool VXmlPrefs::_GetArrayTexts(const VString& inPath, std::vector<VString>& outItems)
{
    long count = 0;
    if (!GetNodeLong(CountPath(inPath), &count))
        return false;
    for (long i = 1; i <= count; ++i) {
        VString text;
        bool found = GetNodeText(ItemPath(inPath, sLONG(i)), &text);
        outItems.push_back(text);
        if (!found)
            return false;
    }
    return true;
}

bool VXmlPrefs::GetNodeArrayText(const VString& inPath, VArrayString* outArray)
{
    if (outArray == nullptr)
        return false;
    outArray->Clear();
    std::vector<VString> items;
    bool ok = _GetArrayTexts(inPath, items);
    for (const VString& item : items)
        outArray->AppendString(item);
    return ok;
}

bool VXmlPrefs::GetNodeArrayLong(const VString& inPath, VArrayLong* outArray)
{
    if (outArray == nullptr)
        return false;
    outArray->Clear();
    std::vector<VString> items;
    bool ok = _GetArrayTexts(inPath, items);
    for (const VString& item : items) {
        long value = 0;
        ParseDecimal(item, value);
        outArray->AppendLong(sLONG(value));
    }
    return ok;
}

bool VXmlPrefs::GetComplexNode(const VString& inPath, VXmlComplexNode* ioNode)
{
    if (ioNode == nullptr)
        return false;
    DOMElement* element = _WalkPath(inPath, false);
    if (element == nullptr)
        return false;
    bool any = false;
    for (uLONG i = 1; i <= ioNode->GetFieldCount(); ++i) {
        VString name;
        ioNode->GetFieldName(i, name);
        DOMElement* field = FirstChildElementNamed(element, name);
        if (field == nullptr)
            continue;
        DOMNode* text = field->getFirstChild();
        if (text == nullptr || text->getNodeType() != DOMNode::TEXT_NODE)
            continue;
        VString value = XmlText(text->getNodeValue());
        ioNode->SetFieldValue(i, value);
        any = true;
    }
    return any;
}

bool VXmlPrefs::GetNodeArrayComplexNode(const VString& inPath, const VString& inName, VXmlComplexNode& inPrototype,
                                        std::vector<std::unique_ptr<VXmlComplexNode>>* ioArray)
{
    if (ioArray == nullptr)
        return false;
    for (sLONG i = 1;; ++i) {
        std::unique_ptr<VXmlComplexNode> node(inPrototype.CreateInstance());
        if (!node)
            break;
        VString path(inPath);
        path.AppendCString("/").AppendString(inName).AppendCString("[").AppendLong(i).AppendCString("]");
        if (!GetComplexNode(path, node.get()))
            break;
        ioArray->push_back(std::move(node));
    }
    if (ioArray->empty())
        return false;
    return true;
}

// --- Setters

bool VXmlPrefs::SetNodeText(const VString& inPath, const VString& inText)
{
    DOMElement* element = _WalkPath(inPath, true);
    if (element == nullptr)
        return false;
    SetElementText(element, inText);
    return true;
}

bool VXmlPrefs::SetNodeLong(const VString& inPath, long inValue)
{
    VString text;
    text.FromLong8(inValue);
    return SetNodeText(inPath, text);
}

bool VXmlPrefs::SetNodeBool(const VString& inPath, unsigned char inValue)
{
    return SetNodeText(inPath, VString(inValue ? "True" : "False"));
}

bool VXmlPrefs::SetNodeHour(const VString& inPath, const VTime& inTime)
{
    VString text;
    inTime.GetXMLString(text, XSO_Default);
    return SetNodeText(inPath, text);
}

bool VXmlPrefs::SetNodeHour(const VString& inPath, const VDuration& inDuration)
{
    return SetNodeHour(inPath, VTime(inDuration.ConvertToMilliseconds()));
}

// Writes the count, then each item, then removes the items past the new count (with the
// indentation text just before each, so that a pretty-printed file does not keep blank lines).
bool VXmlPrefs::_SetArrayTexts(const VString& inPath, const std::vector<VString>& inItems)
{
    long oldCount = 0;
    if (_WalkPath(inPath, false) != nullptr)
        GetNodeLong(CountPath(inPath), &oldCount);
    VString count;
    count.FromLong8(sLONG8(inItems.size()));
    if (!SetNodeText(CountPath(inPath), count))
        return false;
    for (size_t i = 0; i < inItems.size(); ++i)
        if (!SetNodeText(ItemPath(inPath, sLONG(i + 1)), inItems[i]))
            return false;
    DOMElement* array = _WalkPath(inPath, false);
    if (array == nullptr)
        return false;
    for (long k = oldCount; k > long(inItems.size()); --k) {
        VString name("Item");
        name.AppendLong(sLONG(k));
        DOMElement* item = FirstChildElementNamed(array, name);
        if (item == nullptr)
            return false;
        DOMNode* before = item->getPreviousSibling();
        if (before != nullptr && before->getNodeType() == DOMNode::TEXT_NODE)
            array->removeChild(before)->release();
        array->removeChild(item)->release();
    }
    return true;
}

bool VXmlPrefs::SetNodeArrayText(const VString& inPath, const VArrayString& inArray)
{
    std::vector<VString> items;
    for (VIndex i = 1; i <= inArray.GetCount(); ++i)
        items.push_back(inArray.GetVString(i));
    return _SetArrayTexts(inPath, items);
}

bool VXmlPrefs::SetNodeArrayLong(const VString& inPath, const VArrayLong& inArray)
{
    std::vector<VString> items;
    for (VIndex i = 1; i <= inArray.GetCount(); ++i) {
        VString text;
        text.FromLong(inArray.GetLong(i));
        items.push_back(text);
    }
    return _SetArrayTexts(inPath, items);
}

bool VXmlPrefs::SetComplexNode(const VString& inPath, VXmlComplexNode* inNode)
{
    DOMElement* element = _WalkPath(inPath, true);
    if (element == nullptr || inNode == nullptr)
        return element != nullptr;
    for (uLONG i = 1; i <= inNode->GetFieldCount(); ++i) {
        VString name, value;
        inNode->GetFieldName(i, name);
        inNode->GetFieldValue(i, value);
        DOMElement* field = FirstChildElementNamed(element, name);
        if (field == nullptr) {
            field = IXMLDomWrapper::CreateElement(fDocument, element, name);
            if (field == nullptr)
                return false;
            element->appendChild(field);
        }
        SetElementText(field, value);
    }
    return true;
}

bool VXmlPrefs::SetNodeArrayComplexNode(const VString& inPath, const std::vector<std::unique_ptr<VXmlComplexNode>>& inArray)
{
    if (inArray.empty() || !inArray.front())
        return true;
    const VString name = inArray.front()->GetName();
    sLONG k = 0;
    for (const auto& node : inArray) {
        ++k;
        if (!node)
            continue;
        VString path(inPath);
        path.AppendCString("/").AppendString(name).AppendCString("[").AppendLong(k).AppendCString("]");
        SetComplexNode(path, node.get());
    }
    return true;
}

// --- Serialisation

bool VXmlPrefs::SerializeInXml(unsigned char inPrettyPrint, DOMNode* inNode, VString* outText, const VString* inEncoding)
{
    if (fDocument == nullptr) {
        // Nothing to write: a serialized form left from an earlier tree must not be saved again.
        if (outText == nullptr)
            fSerialized.Clear();
        return false;
    }
    const DOMNode* node = inNode;
    if (node == nullptr || node == fDocument->getDocumentElement())
        node = fDocument;
    VString encoding;
    if (inEncoding != nullptr && !inEncoding->IsEmpty())
        encoding = *inEncoding;
    else if (fDocument->getXmlEncoding() != nullptr && *fDocument->getXmlEncoding() != 0)
        encoding = XmlText(fDocument->getXmlEncoding());
    else
        encoding = "UTF-8";
    uLONG options = uLONG(XMLSerialize_ByteOrderMark) | (inPrettyPrint ? uLONG(XMLSerialize_PrettyPrint) : uLONG(0));
    if (outText != nullptr) {
        VMemoryBuffer bytes;
        if (!IXMLDomWrapper::SerializeToMemory(node, bytes, options, &encoding))
            return false;
        uBYTE mark[4];
        VSize markSize = IXMLDomWrapper::GetByteOrderMark(encoding, mark);
        const char* data = static_cast<const char*>(bytes.GetDataPtr());
        VSize size = bytes.GetDataSize();
        if (size < markSize) {
            outText->Clear();
            return true;
        }
        CharSet charSet = VTC_UTF_8;
        if (encoding.BeginsWith(VString("UTF-16"), false))
            charSet = VTC_UTF_16;
        else if (!encoding.EqualToString(VString("UTF-8"), false))
            charSet = VTC_UTF_32;
        outText->FromBlock(data + markSize, size - markSize, charSet);
        return true;
    }
    VMemoryBuffer bytes;
    if (!IXMLDomWrapper::SerializeToMemory(node, bytes, options, &encoding))
        return false;
    fSerialized = std::move(bytes);
    return true;
}

// --- VXmlPrefsFile

VXmlPrefsFile::VXmlPrefsFile(VFile* inFile, const char* inNamespaceURI) : fFile(inFile)
{
    if (fFile != nullptr)
        fFile->Retain();
    if (inNamespaceURI != nullptr)
        SetGlobalCreationNamespace(inNamespaceURI);
}

VXmlPrefsFile::~VXmlPrefsFile()
{
    if (fFile != nullptr)
        fFile->Release();
}

bool VXmlPrefsFile::InitFromXmlFile(unsigned char inValidate)
{
    fLoadFailed = false;
    if (fFile == nullptr)
        return false;
    if (!fFile->Exists()) {
        Clear();
        return true;
    }
    // From here on a failure marks the file as one this object must not replace.
    fLoadFailed = true;
    VFileDesc* desc = nullptr;
    if (fFile->Open(FA_READ, &desc) != VE_OK || desc == nullptr)
        return false;
    std::unique_ptr<VFileDesc> closer(desc);
    sLONG8 size = desc->GetSize();
    if (size < 0 || size > sLONG8(0x7FFFFFFF))
        return false;
    std::vector<char> bytes(size_t(size) + 1, 0);
    VSize read = 0;
    if (size > 0 && (desc->GetData(bytes.data(), VSize(size), sLONG8(0), &read) != VE_OK || read != VSize(size)))
        return false;
    // The bytes go to the parser with their length: UTF-16 and UTF-32 files hold NUL bytes.
    bool ok = InitFromXml(bytes.data(), long(size), inValidate);
    if (ok)
        fLoadFailed = false;
    return ok;
}

VError VXmlPrefsFile::SaveOnDisk()
{
    SerializeInXml(true, nullptr, nullptr, nullptr);
    if (fFile == nullptr)
        return VE_OK;
    if (fLoadFailed) {
        VString path;
        fFile->GetPath(path);
        return vThrowErrorWithPath(VE_FILE_CANNOT_WRITE, path);
    }
    const VMemoryBuffer& bytes = GetSerializedForm();
    if (bytes.IsEmpty())
        return fFile->Exists() ? fFile->Delete() : VE_OK;
    sLONG8 size = -1;
    if (fFile->Exists() && fFile->GetSize(&size) == VE_OK && size == sLONG8(bytes.GetDataSize())) {
        VFileDesc* desc = nullptr;
        if (fFile->Open(FA_READ, &desc) == VE_OK && desc != nullptr) {
            std::unique_ptr<VFileDesc> closer(desc);
            std::vector<char> current(static_cast<size_t>(size));
            VSize read = 0;
            bool same = desc->GetData(current.data(), VSize(size), sLONG8(0), &read) == VE_OK && read == VSize(size) &&
                        std::memcmp(current.data(), bytes.GetDataPtr(), size_t(size)) == 0;
            if (same)
                return VE_OK;
        }
    }
    VFileDesc* desc = nullptr;
    VError err = fFile->Open(FA_READ_WRITE, &desc, FileOpenOptions(FO_CreateIfNotFound | FO_Overwrite));
    if (err != VE_OK || desc == nullptr)
        return err != VE_OK ? err : VE_FILE_CANNOT_OPEN;
    std::unique_ptr<VFileDesc> closer(desc);
    VSize written = 0;
    err = desc->PutData(bytes.GetDataPtr(), bytes.GetDataSize(), sLONG8(0), &written);
    if (err == VE_OK)
        err = desc->SetSize(sLONG8(bytes.GetDataSize()));
    return err;
}
