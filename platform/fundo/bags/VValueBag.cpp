#include "platform/fundo/bags/VValueBag.h"

#include <algorithm>
#include <cstdio>

#include "platform/fundo/bags/VValueStreamCodec.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"
#include "platform/fundo/values/VUUID.h"
#include "platform/fundo/values/VValueSingle.h"

namespace qov {

// ---------------------------------------------------------------------------------------------
// VBagArray

VBagArray::VBagArray(const VBagArray& inOther, bool inDeepCopy)
{
    fBags.reserve(inOther.fBags.size());
    for (VValueBag* bag : inOther.fBags)
        fBags.push_back(inDeepCopy ? bag->Clone() : RetainRefCountable(bag));
}

VBagArray::~VBagArray()
{
    Destroy();
}

VValueBag* VBagArray::GetNth(VIndex inIndex) const
{
    return (inIndex >= 1 && size_t(inIndex) <= fBags.size()) ? fBags[size_t(inIndex - 1)] : nullptr;
}

VValueBag* VBagArray::RetainNth(VIndex inIndex) const
{
    return RetainRefCountable(GetNth(inIndex));
}

void VBagArray::AddTail(VValueBag* inBag)
{
    if (inBag)
        fBags.push_back(RetainRefCountable(inBag));
}

void VBagArray::Insert(VValueBag* inBag, VIndex inBeforeIndex)
{
    if (inBag == nullptr)
        return;
    size_t at = std::clamp<size_t>(size_t(std::max<VIndex>(inBeforeIndex, 1) - 1), 0, fBags.size());
    fBags.insert(fBags.begin() + std::ptrdiff_t(at), RetainRefCountable(inBag));
}

bool VBagArray::SetNth(VValueBag* inBag, VIndex inIndex)
{
    if (inBag == nullptr || inIndex < 1 || size_t(inIndex) > fBags.size())
        return false;
    CopyRefCountable(&fBags[size_t(inIndex - 1)], inBag);
    return true;
}

void VBagArray::DeleteNth(VIndex inIndex)
{
    if (inIndex < 1 || size_t(inIndex) > fBags.size())
        return;
    VValueBag* bag = fBags[size_t(inIndex - 1)];
    fBags.erase(fBags.begin() + (inIndex - 1));
    bag->Release();
}

VIndex VBagArray::Find(const VValueBag* inBag) const
{
    auto it = std::find(fBags.begin(), fBags.end(), inBag);
    return it == fBags.end() ? 0 : VIndex(it - fBags.begin()) + 1;
}

void VBagArray::Destroy()
{
    std::vector<VValueBag*> bags;
    bags.swap(fBags);
    for (VValueBag* bag : bags)
        bag->Release();
}

// ---------------------------------------------------------------------------------------------
// VValueBag

// A name no XML attribute can have, so that the character data never meets a real attribute.
constinit const StPackedDictionaryKey VValueBag::CDataAttributeName("<>");

namespace {
constexpr uLONG kValueBagMagic = 0x56424147;   // 'VBAG'
constexpr uWORD kValueBagVersion = 1;
constexpr sLONG8 kValueBagMinBodySize = 8;     // two counts
constexpr sLONG8 kValueBagMinListSize = 6;     // name length and bag count
}  // namespace

VValueBag::VValueBag() = default;

VValueBag::VValueBag(const VValueBag& inOther) : VObject(inOther), IRefCountable()
{
    _CopyFrom(inOther);
}

VValueBag& VValueBag::operator=(const VValueBag& inOther)
{
    if (this != &inOther) {
        // Copy first: inOther may be a descendant of this bag.
        VValueBag copy(inOther);
        Destroy();
        fAttributes = std::move(copy.fAttributes);
        fElements.swap(copy.fElements);
    }
    return *this;
}

VValueBag::~VValueBag()
{
    Destroy();
}

void VValueBag::_CopyFrom(const VValueBag& inOther)
{
    fAttributes = inOther.fAttributes;
    fElements.reserve(inOther.fElements.size());
    for (const ElementList& list : inOther.fElements)
        fElements.push_back(ElementList{list.fName, list.fHash, new VBagArray(*list.fBags, true)});
}

bool VValueBag::IsEmpty() const
{
    return fAttributes.IsEmpty() && fElements.empty();
}

void VValueBag::Destroy()
{
    fAttributes.Clear();
    // Releasing a list frees its bags, whose destructors release their lists in turn: as deep on
    // the stack as the bag is deep. Instead, the lists of every bag about to be freed (a bag that
    // only a list about to be freed holds) are taken out first, breadth first, so that each
    // release below frees at most one level. Bags held elsewhere keep their content.
    std::vector<VBagArray*> lists;
    lists.reserve(fElements.size());
    for (ElementList& list : fElements)
        lists.push_back(list.fBags);
    fElements.clear();
    for (size_t i = 0; i < lists.size(); ++i) {
        if (lists[i]->GetRefCount() != 1)
            continue;
        for (VValueBag* bag : lists[i]->fBags) {
            if (bag->GetRefCount() != 1)
                continue;
            for (ElementList& list : bag->fElements)
                lists.push_back(list.fBags);
            bag->fElements.clear();
        }
    }
    for (VBagArray* list : lists)
        list->Release();
}

// --- Attributes

const VValueSingle* VValueBag::GetNthAttribute(VIndex inIndex, VString* outName) const
{
    const VValueSingle* value = fAttributes.GetNthValue(inIndex);
    if (value && outName)
        outName->FromUTF8(fAttributes.GetNthKey(inIndex));
    return value;
}

void VValueBag::SetAttribute(const StKey& inKey, VValueSingle* inAdoptedValue)
{
    if (inAdoptedValue == nullptr)
        RemoveAttribute(inKey);
    else
        fAttributes.AppendAdopt(inKey, std::unique_ptr<VValueSingle>(inAdoptedValue));
}

void VValueBag::SetBool(const StKey& inKey, bool inValue) { SetAttribute(inKey, VBoolean(inValue)); }
void VValueBag::SetByte(const StKey& inKey, uBYTE inValue) { SetAttribute(inKey, VByte(inValue)); }
void VValueBag::SetWord(const StKey& inKey, sWORD inValue) { SetAttribute(inKey, VWord(inValue)); }
void VValueBag::SetLong(const StKey& inKey, sLONG inValue) { SetAttribute(inKey, VLong(inValue)); }
void VValueBag::SetLong8(const StKey& inKey, sLONG8 inValue) { SetAttribute(inKey, VLong8(inValue)); }
void VValueBag::SetReal(const StKey& inKey, Real inValue) { SetAttribute(inKey, VReal(inValue)); }
void VValueBag::SetString(const StKey& inKey, const VString& inValue) { SetAttribute(inKey, inValue); }
void VValueBag::SetTime(const StKey& inKey, const VTime& inValue) { SetAttribute(inKey, inValue); }
void VValueBag::SetDuration(const StKey& inKey, const VDuration& inValue) { SetAttribute(inKey, inValue); }
void VValueBag::SetVUUID(const StKey& inKey, const VUUID& inValue) { SetAttribute(inKey, inValue); }

namespace {
template <class T, class READ>
bool ValueBagGetTyped(const VPackedVValueDictionary& inAttributes, const StPackedDictionaryKey& inKey, T& outValue,
                      READ inRead)
{
    const VValueSingle* value = inAttributes.GetValue(inKey);
    if (value == nullptr)
        return false;
    outValue = inRead(*value);
    return true;
}
}  // namespace

bool VValueBag::GetBool(const StKey& inKey, bool& outValue) const
{
    return ValueBagGetTyped(fAttributes, inKey, outValue, [](const VValueSingle& v) { return v.GetBoolean(); });
}
bool VValueBag::GetByte(const StKey& inKey, uBYTE& outValue) const
{
    return ValueBagGetTyped(fAttributes, inKey, outValue, [](const VValueSingle& v) { return v.GetByte(); });
}
bool VValueBag::GetWord(const StKey& inKey, sWORD& outValue) const
{
    return ValueBagGetTyped(fAttributes, inKey, outValue, [](const VValueSingle& v) { return v.GetWord(); });
}
bool VValueBag::GetLong(const StKey& inKey, sLONG& outValue) const
{
    return ValueBagGetTyped(fAttributes, inKey, outValue, [](const VValueSingle& v) { return v.GetLong(); });
}
bool VValueBag::GetLong8(const StKey& inKey, sLONG8& outValue) const
{
    return ValueBagGetTyped(fAttributes, inKey, outValue, [](const VValueSingle& v) { return v.GetLong8(); });
}
bool VValueBag::GetReal(const StKey& inKey, Real& outValue) const
{
    return ValueBagGetTyped(fAttributes, inKey, outValue, [](const VValueSingle& v) { return v.GetReal(); });
}
bool VValueBag::GetString(const StKey& inKey, VString& outValue) const { return GetAttribute(inKey, outValue); }
bool VValueBag::GetTime(const StKey& inKey, VTime& outValue) const { return GetAttribute(inKey, outValue); }
bool VValueBag::GetDuration(const StKey& inKey, VDuration& outValue) const { return GetAttribute(inKey, outValue); }
bool VValueBag::GetVUUID(const StKey& inKey, VUUID& outValue) const { return GetAttribute(inKey, outValue); }

// --- Elements

sLONG VValueBag::_FindElements(const StKey& inName) const
{
    for (size_t i = 0; i < fElements.size(); ++i)
        if (fElements[i].fHash == inName.GetHash() && fElements[i].fName == inName.GetView())
            return sLONG(i);
    return -1;
}

const VBagArray* VValueBag::GetNthElementName(VIndex inIndex, VString* outName) const
{
    if (inIndex < 1 || size_t(inIndex) > fElements.size())
        return nullptr;
    const ElementList& list = fElements[size_t(inIndex - 1)];
    if (outName)
        outName->FromUTF8(list.fName);
    return list.fBags;
}

const VBagArray* VValueBag::GetElements(const StKey& inName) const
{
    sLONG index = _FindElements(inName);
    return index < 0 ? nullptr : fElements[size_t(index)].fBags;
}

VBagArray* VValueBag::GetElements(const StKey& inName)
{
    sLONG index = _FindElements(inName);
    return index < 0 ? nullptr : fElements[size_t(index)].fBags;
}

VBagArray* VValueBag::RetainElements(const StKey& inName) const
{
    return RetainRefCountable(const_cast<VBagArray*>(GetElements(inName)));
}

void VValueBag::SetElements(const StKey& inName, VBagArray* inElements)
{
    sLONG index = _FindElements(inName);
    if (inElements == nullptr) {
        RemoveElements(inName);
    } else if (index >= 0) {
        CopyRefCountable(&fElements[size_t(index)].fBags, inElements);
    } else {
        fElements.push_back(ElementList{std::string(inName.GetView()), inName.GetHash(), RetainRefCountable(inElements)});
    }
}

VIndex VValueBag::GetElementsCount(const StKey& inName) const
{
    const VBagArray* bags = GetElements(inName);
    return bags ? bags->GetCount() : 0;
}

void VValueBag::AddElement(const StKey& inName, VValueBag* inElement)
{
    if (inElement == nullptr)
        return;
    sLONG index = _FindElements(inName);
    if (index < 0) {
        fElements.push_back(ElementList{std::string(inName.GetView()), inName.GetHash(), new VBagArray()});
        index = sLONG(fElements.size() - 1);
    }
    fElements[size_t(index)].fBags->AddTail(inElement);
}

void VValueBag::ReplaceElement(const StKey& inName, VValueBag* inElement)
{
    // Retained across the removal, in case the bag is the one being replaced.
    VRefPtr<VValueBag> keep(inElement);
    RemoveElements(inName);
    AddElement(inName, inElement);
}

void VValueBag::RemoveElements(const StKey& inName)
{
    sLONG index = _FindElements(inName);
    if (index < 0)
        return;
    VBagArray* bags = fElements[size_t(index)].fBags;
    fElements.erase(fElements.begin() + index);
    bags->Release();
}

const VValueBag* VValueBag::GetNthElement(const StKey& inName, VIndex inIndex) const
{
    const VBagArray* bags = GetElements(inName);
    return bags ? bags->GetNth(inIndex) : nullptr;
}

VValueBag* VValueBag::GetNthElement(const StKey& inName, VIndex inIndex)
{
    VBagArray* bags = GetElements(inName);
    return bags ? bags->GetNth(inIndex) : nullptr;
}

const VValueBag* VValueBag::GetUniqueElement(const StKey& inName) const
{
    const VBagArray* bags = GetElements(inName);
    return (bags && bags->GetCount() == 1) ? bags->GetNth(1) : nullptr;
}

VValueBag* VValueBag::GetUniqueElement(const StKey& inName)
{
    VBagArray* bags = GetElements(inName);
    return (bags && bags->GetCount() == 1) ? bags->GetNth(1) : nullptr;
}

VValueBag* VValueBag::RetainUniqueElement(const StKey& inName) const
{
    return RetainRefCountable(const_cast<VValueBag*>(GetUniqueElement(inName)));
}

void VValueBag::SortElements(const StKey& inElementName, const StBagElementsOrdering* inOrdering)
{
    if (inOrdering == nullptr)
        return;
    const StBagElementsOrdering* entry = inOrdering;
    while (!entry->fElementName.IsEmpty() && !entry->fElementName.Equal(inElementName))
        ++entry;
    if (!entry->fElementName.IsEmpty()) {
        // Listed names first, in the listed order; stable, so the others keep their order after them.
        auto rank = [entry](const ElementList& list) {
            for (size_t i = 0; i < entry->fChildren.size(); ++i)
                if (entry->fChildren[i].GetView() == list.fName)
                    return i;
            return entry->fChildren.size();
        };
        std::stable_sort(fElements.begin(), fElements.end(),
                         [&rank](const ElementList& a, const ElementList& b) { return rank(a) < rank(b); });
    }
    for (ElementList& list : fElements) {
        StPackedDictionaryKey name(list.fName.data(), list.fName.size(), list.fHash);
        for (VIndex i = 1; i <= list.fBags->GetCount(); ++i)
            list.fBags->GetNth(i)->SortElements(name, inOrdering);
    }
}

// --- Stream form

VError VValueBag::_WriteBody(VStream* ioStream) const
{
    VError err = fAttributes.WriteEntries(ioStream);
    if (err != VE_OK)
        return err;
    ioStream->PutLong(sLONG(fElements.size()));
    for (const ElementList& list : fElements) {
        if (list.fName.size() > 0xFFFF)
            return ioStream->SetError(VE_VALUE_BAG_BAD_DATA);
        ioStream->PutWord(sWORD(uWORD(list.fName.size())));
        ioStream->PutData(list.fName.data(), list.fName.size());
        ioStream->PutLong(list.fBags->GetCount());
        for (VIndex i = 1; i <= list.fBags->GetCount(); ++i) {
            err = list.fBags->GetNth(i)->_WriteBody(ioStream);
            if (err != VE_OK)
                return err;
        }
    }
    return ioStream->GetError();
}

VError VValueBag::WriteToStream(VStream* ioStream, sLONG inParam) const
{
    if (ioStream == nullptr)
        return VE_INVALID_PARAMETER;
    ValueStreamCodec::StLittleEndian byteOrder(ioStream);
    ioStream->PutLong(sLONG(kValueBagMagic));
    ioStream->PutWord(sWORD(kValueBagVersion));
    ioStream->PutWord(0);
    return _WriteBody(ioStream);
}

VError VValueBag::_ReadBody(VStream* ioStream, sLONG inDepth)
{
    if (inDepth > kMaxDepth)
        return ioStream->SetError(VE_VALUE_BAG_BAD_DATA);
    uLONG attributeCount = uLONG(ioStream->GetLong());
    if (ioStream->GetError() != VE_OK)
        return ioStream->GetError();
    VError err = fAttributes.ReadEntries(ioStream, attributeCount);
    if (err != VE_OK)
        return err;
    uLONG listCount = uLONG(ioStream->GetLong());
    if (ioStream->GetError() != VE_OK)
        return ioStream->GetError();
    if (listCount > ValueStreamCodec::kMaxCount || sLONG8(listCount) * kValueBagMinListSize > ioStream->GetAvailableSize())
        return ioStream->SetError(VE_VALUE_BAG_BAD_DATA);
    std::string name;
    for (uLONG l = 0; l < listCount; ++l) {
        uWORD nameLength = uWORD(ioStream->GetWord());
        if (ioStream->GetError() != VE_OK)
            return ioStream->GetError();
        if (sLONG8(nameLength) > ioStream->GetAvailableSize())
            return ioStream->SetError(VE_VALUE_BAG_BAD_DATA);
        name.resize(nameLength);
        if (ioStream->GetData(name.data(), nameLength) != VE_OK)
            return ioStream->GetError();
        StPackedDictionaryKey key(name.data(), name.size());
        uLONG bagCount = uLONG(ioStream->GetLong());
        if (ioStream->GetError() != VE_OK)
            return ioStream->GetError();
        if (_FindElements(key) >= 0 || bagCount > ValueStreamCodec::kMaxCount ||
            sLONG8(bagCount) * kValueBagMinBodySize > ioStream->GetAvailableSize())
            return ioStream->SetError(VE_VALUE_BAG_BAD_DATA);
        VRefPtr<VBagArray> bags = VRefPtr<VBagArray>::AdoptRef(new VBagArray());
        for (uLONG b = 0; b < bagCount; ++b) {
            VRefPtr<VValueBag> child = VRefPtr<VValueBag>::AdoptRef(new VValueBag());
            err = child->_ReadBody(ioStream, inDepth + 1);
            if (err != VE_OK)
                return err;
            bags->AddTail(child.Get());
        }
        SetElements(key, bags.Get());
    }
    return VE_OK;
}

VError VValueBag::ReadFromStream(VStream* ioStream, sLONG inParam)
{
    Destroy();
    if (ioStream == nullptr)
        return VE_INVALID_PARAMETER;
    ValueStreamCodec::StLittleEndian byteOrder(ioStream);
    uWORD version = 0, flags = 0;
    VError err = ValueStreamCodec::ReadHead(ioStream, kValueBagMagic, VE_VALUE_BAG_BAD_DATA, version, flags);
    if (err == VE_OK && version != kValueBagVersion)
        err = ioStream->SetError(VE_VALUE_BAG_BAD_VERSION);
    if (err == VE_OK && flags != 0)
        err = ioStream->SetError(VE_VALUE_BAG_BAD_DATA);
    if (err == VE_OK)
        err = _ReadBody(ioStream, 0);
    if (err != VE_OK)
        Destroy();
    return err;
}

// --- XML

namespace {

void ValueBagAppendEscaped(VString& ioDump, const VString& inText, bool inAttribute)
{
    const UniChar* p = inText.GetCPointer();
    VIndex length = inText.GetLength();
    VIndex runStart = 0;
    auto flush = [&](VIndex end) {
        if (end > runStart)
            ioDump.AppendUniChars(p + runStart, end - runStart);
    };
    for (VIndex i = 0; i < length; ++i) {
        UniChar c = p[i];
        const char* entity = nullptr;
        char numeric[16];
        switch (c) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = inAttribute ? "&quot;" : nullptr; break;
            default:
                // Control characters (and, in attributes, line ends and tabs, which parsers would
                // normalise to blanks) are written as character references.
                if (c < 0x20 && (inAttribute || (c != '\t' && c != '\n' && c != '\r'))) {
                    std::snprintf(numeric, sizeof(numeric), "&#x%X;", unsigned(c));
                    entity = numeric;
                }
                break;
        }
        if (entity) {
            flush(i);
            ioDump.AppendCString(entity);
            runStart = i + 1;
        }
    }
    flush(length);
}

void ValueBagAppendIndent(VString& ioDump, sLONG inLevel)
{
    ioDump.AppendChar('\n');
    for (sLONG i = 0; i < inLevel; ++i)
        ioDump.AppendChar('\t');
}

}  // namespace

void VValueBag::DumpXML(VString& ioDump, const VString& inElementName, bool inWithIndentation) const
{
    _DumpXML(ioDump, inElementName, inWithIndentation, 0);
}

void VValueBag::_DumpXML(VString& ioDump, const VString& inElementName, bool inWithIndentation, sLONG inLevel) const
{
    ioDump.AppendChar('<');
    ioDump.AppendString(inElementName);
    const VValueSingle* cdata = nullptr;
    VString text;
    for (VIndex i = 1; i <= fAttributes.GetCount(); ++i) {
        std::string_view key = fAttributes.GetNthKey(i);
        const VValueSingle* value = fAttributes.GetNthValue(i);
        if (key == CDataAttributeName.GetView()) {
            cdata = value;
            continue;
        }
        ioDump.AppendChar(' ');
        ioDump.AppendString(VString(std::string(key)));
        ioDump.AppendCString("=\"");
        value->GetXMLString(text);
        ValueBagAppendEscaped(ioDump, text, true);
        ioDump.AppendChar('"');
    }
    bool hasChildren = false;
    for (const ElementList& list : fElements)
        hasChildren = hasChildren || list.fBags->GetCount() > 0;
    if (cdata == nullptr && !hasChildren) {
        ioDump.AppendCString("/>");
        return;
    }
    ioDump.AppendChar('>');
    if (cdata) {
        cdata->GetXMLString(text);
        ValueBagAppendEscaped(ioDump, text, false);
    }
    for (const ElementList& list : fElements) {
        VString childName(list.fName);
        for (VIndex i = 1; i <= list.fBags->GetCount(); ++i) {
            if (inWithIndentation)
                ValueBagAppendIndent(ioDump, inLevel + 1);
            list.fBags->GetNth(i)->_DumpXML(ioDump, childName, inWithIndentation, inLevel + 1);
        }
    }
    if (inWithIndentation && hasChildren)
        ValueBagAppendIndent(ioDump, inLevel);
    ioDump.AppendCString("</");
    ioDump.AppendString(inElementName);
    ioDump.AppendChar('>');
}

}  // namespace qov
