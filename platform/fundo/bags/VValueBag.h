// Value bags: typed attributes by key and named lists of child bags, with their stream and XML forms.
#pragma once

/*
** STREAM FORM OF A VALUE BAG ("value bag, version 1")
**
** Written by VValueBag::WriteToStream, read by VValueBag::ReadFromStream. Stored in structure
** resources, binary objects, legacy handles and pasteboards: this layout never changes. A new
** layout takes a new version and the reader keeps reading version 1.
**
** Byte order: little-endian for every multi-byte number. The magic is the u32 0x56424147 ('VBAG'),
** so the first four bytes are "GABV" and read back as 'VBAG' by a little-endian machine. A reader
** that finds the bytes "VBAG" reads the whole form as big-endian.
**
**   offset  size  content
**   0       4     magic u32 'VBAG'
**   4       2     u16 version = 1
**   6       2     u16 flags = 0 (a reader refuses other bits)
**   8       ...   the root bag's body
**
** Bag body:
**   4             u32 attribute count A (at most 1,000,000)
**   ...           A attribute entries, in the bag's attribute order: exactly the entry layout of the
**                 packed dictionary (VPackedDictionary.h): u32 key hash, u16 key length K, K bytes of
**                 UTF-8 key, then the value (u16 kind, u8 flags, payload)
**   4             u32 element-name count E (at most 1,000,000)
**   ...           E element lists, in the bag's element order:
**                   2   u16 name length K
**                   K   name, UTF-8
**                   4   u32 bag count C (at most 1,000,000; 0 is written for an empty list)
**                   ... C bag bodies, in list order
**
** The character data of a bag is the attribute named "<>" (CDataAttributeName), stored like any
** other attribute.
**
** Order: attributes in the order their keys were first set, element lists in the order their
** names were first used (SortElements may reorder them), bags of a list in list order. Writing
** the same bag twice gives the same bytes, and reading then writing gives the bytes read.
** Nesting deeper than kMaxDepth (256) bags, a count larger than the bytes left could hold, a key hash that does
** not match its key, or an unknown kind is refused with VE_VALUE_BAG_BAD_DATA; the bag is left
** empty after a failed read.
*/

#include <vector>

#include "platform/fundo/bags/VPackedDictionary.h"
#include "platform/fundo/base/Types.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {

class VString;
class VStream;
class VValueSingle;
class VTime;
class VDuration;
class VUUID;
class VValueBag;
class VBagLoader;

constexpr VError VE_VALUE_BAG_BAD_DATA = MAKE_VERROR(kCOMPONENT_TOOLBOX, 320);
constexpr VError VE_VALUE_BAG_BAD_VERSION = MAKE_VERROR(kCOMPONENT_TOOLBOX, 321);

// A list of bags (the elements stored under one name). Holds one reference to each bag.
class VBagArray : public VObject, public IRefCountable {
public:
    VBagArray() = default;
    VBagArray(const VBagArray& inOther, bool inDeepCopy);
    VBagArray(const VBagArray&) = delete;
    VBagArray& operator=(const VBagArray&) = delete;

    VIndex GetCount() const { return VIndex(fBags.size()); }
    bool IsEmpty() const { return fBags.empty(); }
    // 1-based; null out of range.
    VValueBag* GetNth(VIndex inIndex) const;
    VValueBag* RetainNth(VIndex inIndex) const;
    // Adds a reference to the bag (null is ignored).
    void AddTail(VValueBag* inBag);
    void Insert(VValueBag* inBag, VIndex inBeforeIndex);
    // Replaces the bag at a position (the old one is released); false out of range.
    bool SetNth(VValueBag* inBag, VIndex inIndex);
    void DeleteNth(VIndex inIndex);
    // Position of a bag by identity, 0 when absent.
    VIndex Find(const VValueBag* inBag) const;
    void Destroy();

    VBagArray* Clone() const { return new VBagArray(*this, true); }

protected:
    ~VBagArray() override;

private:
    friend class VValueBag;   // frees nested bags level by level

    std::vector<VValueBag*> fBags;
};

// A bag of typed attributes (single values by key) and named element lists (lists of child bags).
// Reference counted: new bags start with one reference held by their creator.
class VValueBag : public VObject, public IRefCountable {
public:
    using StKey = StPackedDictionaryKey;

    // How many levels of bags the readers of outside data (the stream form, XML) accept below a
    // root bag: deeper input is refused, so that what walks a bag level by level stays shallow.
    static constexpr sLONG kMaxDepth = 256;

    // One entry of an element ordering table: the element's name and the order of its child lists.
    // A table ends with an entry whose name is empty.
    struct StBagElementsOrdering {
        StPackedDictionaryKey fElementName;
        std::vector<StPackedDictionaryKey> fChildren;
    };

    // The attribute that holds a bag's character data: written as the element's text by DumpXML.
    static const StPackedDictionaryKey CDataAttributeName;

    VValueBag();
    // A deep copy: attributes are copied and child bags copied in turn.
    VValueBag(const VValueBag& inOther);
    VValueBag& operator=(const VValueBag& inOther);
    // A new bag with one reference, holding a deep copy of this one.
    VValueBag* Clone() const { return new VValueBag(*this); }

    bool IsEmpty() const;
    // Removes every attribute and element. Nested bags are freed level by level, not by recursion,
    // so that a bag of any depth can go.
    void Destroy();

    // --- Attributes
    VIndex GetAttributesCount() const { return fAttributes.GetCount(); }
    const VValueSingle* GetAttribute(const StKey& inKey) const { return fAttributes.GetValue(inKey); }
    VValueSingle* GetAttribute(const StKey& inKey) { return fAttributes.GetValue(inKey); }
    // Copies the attribute into outValue, converting to outValue's kind; false (outValue untouched) when absent.
    bool GetAttribute(const StKey& inKey, VValueSingle& outValue) const { return fAttributes.GetValue(inKey, outValue); }
    bool AttributeExists(const StKey& inKey) const { return fAttributes.Exists(inKey); }
    // 1-based; outName gets the key.
    const VValueSingle* GetNthAttribute(VIndex inIndex, VString* outName) const;
    // Stores a copy of the value (replacing any earlier value of the key, in its place).
    void SetAttribute(const StKey& inKey, const VValueSingle& inValue) { fAttributes.Append(inKey, inValue); }
    // Stores the value itself; the bag deletes it.
    void SetAttribute(const StKey& inKey, VValueSingle* inAdoptedValue);
    bool RemoveAttribute(const StKey& inKey) { return fAttributes.Remove(inKey); }
    const VPackedVValueDictionary& GetAttributes() const { return fAttributes; }

    // Typed setters (each stores a value of the named kind) and getters (each converts the stored
    // value, answers whether the attribute was there, and leaves the output untouched when not).
    void SetBool(const StKey& inKey, bool inValue);
    void SetByte(const StKey& inKey, uBYTE inValue);
    void SetWord(const StKey& inKey, sWORD inValue);
    void SetLong(const StKey& inKey, sLONG inValue);
    void SetLong8(const StKey& inKey, sLONG8 inValue);
    void SetReal(const StKey& inKey, Real inValue);
    void SetString(const StKey& inKey, const VString& inValue);
    void SetTime(const StKey& inKey, const VTime& inValue);
    void SetDuration(const StKey& inKey, const VDuration& inValue);
    void SetVUUID(const StKey& inKey, const VUUID& inValue);
    bool GetBool(const StKey& inKey, bool& outValue) const;
    bool GetByte(const StKey& inKey, uBYTE& outValue) const;
    bool GetWord(const StKey& inKey, sWORD& outValue) const;
    bool GetLong(const StKey& inKey, sLONG& outValue) const;
    bool GetLong8(const StKey& inKey, sLONG8& outValue) const;
    bool GetReal(const StKey& inKey, Real& outValue) const;
    bool GetString(const StKey& inKey, VString& outValue) const;
    bool GetTime(const StKey& inKey, VTime& outValue) const;
    bool GetDuration(const StKey& inKey, VDuration& outValue) const;
    bool GetVUUID(const StKey& inKey, VUUID& outValue) const;

    void SetCData(const VString& inText) { SetString(CDataAttributeName, inText); }
    bool GetCData(VString& outText) const { return GetString(CDataAttributeName, outText); }

    // --- Elements
    VIndex GetElementNamesCount() const { return VIndex(fElements.size()); }
    // 1-based; outName gets the name. The list may be empty.
    const VBagArray* GetNthElementName(VIndex inIndex, VString* outName) const;
    const VBagArray* GetElements(const StKey& inName) const;
    VBagArray* GetElements(const StKey& inName);
    VBagArray* RetainElements(const StKey& inName) const;
    // Stores the list (one reference taken); a null list removes the name.
    void SetElements(const StKey& inName, VBagArray* inElements);
    // The size of the list under the name, 0 when there is none.
    VIndex GetElementsCount(const StKey& inName) const;
    // Appends a bag to the list under the name (one reference taken; null is ignored).
    void AddElement(const StKey& inName, VValueBag* inElement);
    // Removes the list under the name, then adds the bag.
    void ReplaceElement(const StKey& inName, VValueBag* inElement);
    void RemoveElements(const StKey& inName);
    // The bag at a 1-based position of the list, or null.
    const VValueBag* GetNthElement(const StKey& inName, VIndex inIndex) const;
    VValueBag* GetNthElement(const StKey& inName, VIndex inIndex);
    // The list's bag when the list holds exactly one, else null.
    const VValueBag* GetUniqueElement(const StKey& inName) const;
    VValueBag* GetUniqueElement(const StKey& inName);
    VValueBag* RetainUniqueElement(const StKey& inName) const;

    // Reorders the element lists of this bag, named inElementName, and of its descendants, by the
    // table: the listed child names come first in the listed order, the others keep their order after them.
    void SortElements(const StKey& inElementName, const StBagElementsOrdering* inOrdering);

    // --- Stream form (top of this header). ReadFromStream replaces the content; errors also go to the stream.
    VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const;
    VError ReadFromStream(VStream* ioStream, sLONG inParam = 0);

    // --- XML: appends the bag as an element named inElementName: attributes as XML attributes in
    // their XML text form, the character data as text, then the child elements. With
    // inWithIndentation each child element starts on its own line, indented by one tab per level;
    // without it nothing is added between tags ("<test/>" for an empty bag named "test").
    void DumpXML(VString& ioDump, const VString& inElementName, bool inWithIndentation) const;

protected:
    ~VValueBag() override;

private:
    struct ElementList {
        std::string fName;
        uLONG fHash;
        VBagArray* fBags;   // one reference held
    };

    sLONG _FindElements(const StKey& inName) const;
    void _DumpXML(VString& ioDump, const VString& inElementName, bool inWithIndentation, sLONG inLevel) const;
    VError _WriteBody(VStream* ioStream) const;
    VError _ReadBody(VStream* ioStream, sLONG inDepth);
    void _CopyFrom(const VValueBag& inOther);

    VPackedVValueDictionary fAttributes;
    std::vector<ElementList> fElements;
};

// Objects that save themselves into a bag and load from one. SaveToBag also tells the element name
// under which a parent should store the bag (outKind).
class IBaggable {
public:
    virtual ~IBaggable() = default;
    virtual VError LoadFromBagWithLoader(const VValueBag& inBag, VBagLoader* inLoader, void* inContext = nullptr)
    {
        return LoadFromBag(inBag);
    }
    virtual VError LoadFromBag(const VValueBag& inBag) = 0;
    virtual VError SaveToBag(VValueBag& ioBag, VString& outKind) const = 0;
};

}  // namespace qov
