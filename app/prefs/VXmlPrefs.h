// XML trees addressed by slash paths (VXmlPrefs), bound to a file (VXmlPrefsFile), with records
// stored as one element per record (VXmlComplexNode).
#pragma once

#include <memory>
#include <vector>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/streams/VMemoryBuffer.h"
#include "platform/fundo/strings/VString.h"

namespace xercesc_3_2 {
class DOMDocument;
class DOMElement;
class DOMNode;
}  // namespace xercesc_3_2
namespace xercesc = xercesc_3_2;

namespace qov {
class VArrayLong;
class VArrayString;
class VDuration;
class VFile;
class VTime;
}  // namespace qov

/*
** PATHS
**
** "Root/Section/Item" names the element Item inside Section inside the root element Root. A
** leading "/" is optional, a trailing "/" is ignored and "//" counts as one "/". The first name is
** compared with the starting element itself (the root element for lookups from the document); it
** is never created except when the document itself is. "Name[3]" takes the third child element
** called Name. A name with ":" is compared with the qualified name, one without with the local
** name (namespace-aware documents), case and accents significant.
**
** VALUES
**
** Element text: whole numbers in decimal, booleans "True" / "False", times as XML time text. An
** array of texts is an element holding "ItemsCount" and "Item1" to "ItemN"; an array of records is
** a run of sibling elements, each holding one child element per field.
*/

// Walks a path one name at a time.
class VXmlNodePath : public qov::VObject {
public:
    explicit VXmlNodePath(const qov::VString& inPath);

    // Gives the next name; false when none is left.
    bool GetNextToken(qov::VString& outToken);
    // Whether a name follows the one last given.
    bool HasMoreTokens() const;
    bool StartsWithSlash() const { return fStartsWithSlash; }
    // True when the path holds no "/" at all.
    bool IsSingleName() const { return fSingleName; }
    qov::sLONG GetTokenCount() const { return fTokenCount; }

private:
    qov::VString fRest;
    bool fStartsWithSlash;
    bool fSingleName;
    qov::sLONG fTokenCount = 0;
};

// One record stored as an element with one child element per field; fields are numbered from 1.
class VXmlComplexNode : public qov::VObject {
public:
    VXmlComplexNode(const char* inName, qov::uLONG inFieldCount) : fName(inName), fFieldCount(inFieldCount) {}

    const qov::VString& GetName() const { return fName; }
    qov::uLONG GetFieldCount() const { return fFieldCount; }

    // A new empty record of the same kind, owned by the caller.
    virtual VXmlComplexNode* CreateInstance() = 0;
    virtual void GetFieldName(qov::uLONG inIndex, qov::VString& outName) = 0;
    virtual void GetFieldValue(qov::uLONG inIndex, qov::VString& outValue) = 0;
    virtual void SetFieldValue(qov::uLONG inIndex, qov::VString& inValue) = 0;

private:
    qov::VString fName;
    qov::uLONG fFieldCount;
};

// An XML document in memory. Getters answer false and leave their output alone when the element
// is missing (except GetNodeText, which clears the text first, and the array getters, which empty
// the array first); setters create what is missing. Not thread-safe: its owner serialises access.
class VXmlPrefs : public qov::VObject {
public:
    VXmlPrefs();
    ~VXmlPrefs() override;
    VXmlPrefs(const VXmlPrefs&) = delete;
    VXmlPrefs& operator=(const VXmlPrefs&) = delete;

    // Parses inLength bytes (any encoding the document declares or marks, UTF-16 and UTF-32
    // included). No text or length 0 empties the tree and answers true. A parse error, fatal or
    // not, answers false with the message in GetParseError and an empty tree. External entities
    // and DTDs are never fetched.
    virtual bool InitFromXml(const char* inText, long inLength, unsigned char inValidate);
    // The same over a NUL-terminated text.
    virtual bool InitFromXml(const char* inText, unsigned char inValidate);
    // Adopts a document parsed elsewhere; true when it has a root element. Null detaches the
    // current document without releasing it (its owner releases it).
    virtual bool InitFromXercesDoc(xercesc::DOMDocument* inDocument);

    // The namespace URI of a document that a setter creates from nothing.
    void SetGlobalCreationNamespace(const char* inURI);
    // Releases the document and the serialized form.
    void Clear();
    bool IsEmpty() const { return fDocument == nullptr; }
    xercesc::DOMDocument* GetDocument() const { return fDocument; }
    const qov::VString& GetParseError() const { return fParseError; }

    // --- Lookup
    // The element at the path, or null. With no start the walk starts at the document's first
    // child. With inAppend and a single name, the name is looked up among the start's children.
    // With inCreate the missing elements are made; with inAppend too the last one is always made
    // anew and appended.
    xercesc::DOMElement* FindNode(xercesc::DOMElement* inStart, const qov::VString& inPath, bool inCreate = false,
                                  bool inAppend = false);
    // Every child matching the last name (only the n-th with an index) into outNodes; the first or null.
    xercesc::DOMElement* FindNodes(xercesc::DOMElement* inStart, const qov::VString& inPath,
                                   std::vector<xercesc::DOMElement*>& outNodes, bool inCreate = false,
                                   bool inAppend = false);

    // --- Getters
    bool GetNodeText(const qov::VString& inPath, qov::VString* outText);
    bool GetNodeLong(const qov::VString& inPath, long* outValue);
    bool GetNodeBool(const qov::VString& inPath, bool* outValue);
    bool GetNodeBool(const qov::VString& inPath, unsigned char* outValue);
    // The time of day written by SetNodeHour (date parts 0).
    bool GetNodeHour(const qov::VString& inPath, qov::VTime& outTime);
    bool GetNodeHour(const qov::VString& inPath, qov::VDuration* outDuration);
    bool GetNodeArrayText(const qov::VString& inPath, qov::VArrayString* outArray);
    bool GetNodeArrayLong(const qov::VString& inPath, qov::VArrayLong* outArray);
    // True when at least one field was read.
    bool GetComplexNode(const qov::VString& inPath, VXmlComplexNode* ioNode);
    // Reads inPath/inName[1], inPath/inName[2] ... until one is missing; ioArray owns the records.
    // True when at least one was read.
    bool GetNodeArrayComplexNode(const qov::VString& inPath, const qov::VString& inName, VXmlComplexNode& inPrototype,
                                 std::vector<std::unique_ptr<VXmlComplexNode>>* ioArray);

    // --- Setters
    bool SetNodeText(const qov::VString& inPath, const qov::VString& inText);
    bool SetNodeLong(const qov::VString& inPath, long inValue);
    bool SetNodeBool(const qov::VString& inPath, unsigned char inValue);
    bool SetNodeHour(const qov::VString& inPath, const qov::VTime& inTime);
    bool SetNodeHour(const qov::VString& inPath, const qov::VDuration& inDuration);
    // Writes the count and the items, then removes the items past the new count.
    bool SetNodeArrayText(const qov::VString& inPath, const qov::VArrayString& inArray);
    bool SetNodeArrayLong(const qov::VString& inPath, const qov::VArrayLong& inArray);
    bool SetComplexNode(const qov::VString& inPath, VXmlComplexNode* inNode);
    // Writes each record at inPath/<name>[k]; records past the array's length stay.
    bool SetNodeArrayComplexNode(const qov::VString& inPath, const std::vector<std::unique_ptr<VXmlComplexNode>>& inArray);

    // --- Serialisation
    // Serialises the whole document (inNode null or the root element) or one node, in inEncoding,
    // else the document's declared encoding, else UTF-8. With outText the text receives it;
    // without, the bytes (byte-order mark first) become the serialized form. An empty tree
    // leaves no serialized form.
    bool SerializeInXml(unsigned char inPrettyPrint, xercesc::DOMNode* inNode, qov::VString* outText,
                        const qov::VString* inEncoding = nullptr);
    const qov::VMemoryBuffer& GetSerializedForm() const { return fSerialized; }

private:
    xercesc::DOMElement* _WalkPath(const qov::VString& inPath, bool inCreate);
    xercesc::DOMElement* _FindChilds(xercesc::DOMElement* inCurrent, const qov::VString& inToken, bool inCreate,
                                     bool inFirstToken, bool inLastToken, bool inSingle, bool inAppend,
                                     std::vector<xercesc::DOMElement*>* outMatches);
    bool _SetArrayTexts(const qov::VString& inPath, const std::vector<qov::VString>& inItems);
    bool _GetArrayTexts(const qov::VString& inPath, std::vector<qov::VString>& outItems);
    void _InitDomDocument();

    xercesc::DOMDocument* fDocument = nullptr;
    qov::VMemoryBuffer fSerialized;
    qov::VString fParseError;
    std::unique_ptr<qov::VString> fCreationNamespace;
};

// A VXmlPrefs bound to one file. The file is rewritten only when its bytes change. A file that
// exists but could not be loaded is never deleted nor overwritten by this object, so that a
// damaged or foreign file is not lost.
class VXmlPrefsFile : public VXmlPrefs {
public:
    VXmlPrefsFile(qov::VFile* inFile, const char* inNamespaceURI = nullptr);
    ~VXmlPrefsFile() override;

    // Loads the file: a missing file gives an empty tree and true.
    bool InitFromXmlFile(unsigned char inValidate);
    // Writes the tree, pretty-printed, when the bytes differ from the file's; an empty tree
    // deletes the file. VE_OK on success, else the error of the open, write or delete.
    qov::VError SaveOnDisk();

    qov::VFile* GetFile() const { return fFile; }

private:
    qov::VFile* fFile;
    bool fLoadFailed = false;
};
