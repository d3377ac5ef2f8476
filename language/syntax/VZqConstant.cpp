// Constants: values parsed from "value:type" texts, indexed by token id, by name and by group.
#include "language/syntax/VZqConstant.h"

#include <cstring>

#include "language/syntax/Formula.h"
#include "language/text/LegacyInterface.h"
#include "language/values/UnicodeText.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/values/ParseXMLValue.h"
#include "platform/fundo/values/VValueSingle.h"

using qov::VString;
using qov::VIndex;
using qov::sLONG;

namespace {

constexpr uint8_t kConstantCodedTag = 2;

std::mutex sConstantsManagerMutex;
VZqConstantsManager* sConstantsManager = nullptr;

// A decimal long integer, sign allowed, other characters ignored (wrapping as 32 bits).
int32_t ConstantsLong(const VString& text)
{
    uint32_t value = 0;
    bool negative = false;
    for (qov::UniChar c : text.View()) {
        if (c >= '0' && c <= '9')
            value = value * 10u + uint32_t(c - '0');
        else if (c == '-')
            negative = !negative;
    }
    return negative ? int32_t(0u - value) : int32_t(value);
}

VString ConstantsLocalizedKey(IZqStringLocalizer* localizer, const VString& key, const char* missingFormat)
{
    VString text;
    if (localizer != nullptr && localizer->LocalizeKey(key, text))
        return text;
    // "!! resname '%S' not found !!" with the key.
    std::string message(missingFormat);
    const size_t at = message.find("%S");
    VString out(message.substr(0, at));
    out.AppendString(key);
    out.AppendCString(message.substr(at + 2).c_str());
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VZqConstant

VZqConstant::VZqConstant(const VString& name, int32_t tokenID, int16_t groupID, int16_t index, qov::VValueSingle* value)
    : fName(name), fTokenID(tokenID), fGroupID(groupID), fIndex(index), fValue(value)
{
}

VZqConstant::~VZqConstant()
{
    delete fValue;
}

void VZqConstant::BuildCodedToken(int16_t groupID, int16_t index, uint8_t* token)
{
    token[0] = 5;
    token[1] = kConstantCodedTag;
    std::memcpy(token + 2, &groupID, 2);
    std::memcpy(token + 4, &index, 2);
}

bool VZqConstant::ReadCodedToken(const uint8_t* token, int16_t& groupID, int16_t& index)
{
    if (token == nullptr || token[0] != 5 || token[1] != kConstantCodedTag)
        return false;
    std::memcpy(&groupID, token + 2, 2);
    std::memcpy(&index, token + 4, 2);
    return true;
}

void VZqConstant::BuildToken(uint8_t* token) const
{
    if (fGroupID >= kZqConstantNamedGroupID)
        VStringToTokenString(fName, token, 256);
    else
        BuildCodedToken(fGroupID, fIndex, token);
}

// ---------------------------------------------------------------------------------------------
// VZqConstantList

bool VZqConstantList::NameLess::operator()(const VString& a, const VString& b) const
{
    return a.CompareToString(b, false) == qov::CR_SMALLER;
}

VZqConstantList::VZqConstantList()
{
    fByTokenID.reserve(10);
}

VZqConstantList::~VZqConstantList() = default;

VZqConstantList* VZqConstantList::Create(IZqStringLocalizer* localizer, const std::vector<const qov::VValueBag*>* xliffGroups,
                                         const std::vector<ZqConstantResource>* resources)
{
    VZqConstantList* list = new VZqConstantList();
    if (xliffGroups != nullptr) {
        for (const qov::VValueBag* group : *xliffGroups) {
            if (group != nullptr)
                list->_LoadFromBag(localizer, *group);
        }
    }
    if (resources != nullptr)
        list->_LoadFromResources(*resources);
    if (list->IsEmpty()) {
        list->Release();
        return nullptr;
    }
    return list;
}

void VZqConstantList::_LoadFromBag(IZqStringLocalizer* localizer, const qov::VValueBag& group)
{
    const qov::VBagArray* units = group.GetElements("trans-unit");
    if (units == nullptr || units->IsEmpty())
        return;
    VString groupName, key;
    const bool hasGroupName = group.GetString("qz:groupName", key);
    if (hasGroupName)
        groupName = ConstantsLocalizedKey(localizer, key, "!! resname '%S' not found !!");
    sLONG groupID = kZqConstantNamedGroupID;
    if (!group.GetLong("qz:groupID", groupID))
        groupID = kZqConstantNamedGroupID;

    auto constants = std::make_unique<ZqConstantGroup>();
    int16_t n = 0;
    for (VIndex i = 1; i <= units->GetCount(); ++i) {
        const qov::VValueBag* unit = units->GetNth(i);
        VString name, valueText, valueName;
        if (const qov::VValueBag* target = unit->GetUniqueElement("target"))
            target->GetCData(name);
        if (name.IsEmpty()) {
            ++n;
        } else if (unit->GetString("qz:value", valueText)) {
            _AddOneConstant(*constants, int16_t(groupID), ++n, name, valueText, false);
        } else if (unit->GetString("qz:valueName", valueName)) {
            valueText = ConstantsLocalizedKey(localizer, valueName, "!! resname '%S' unfound !!");
            _AddOneConstant(*constants, int16_t(groupID), ++n, name, valueText, false);
        } else if (!hasGroupName && groupName.IsEmpty()) {
            groupName = name;
        }
    }
    if (groupName.IsEmpty())
        groupName = "!! undefined group name";
    _AddGroup(std::move(constants), groupName, int16_t(groupID));
}

void VZqConstantList::_LoadFromResources(const std::vector<ZqConstantResource>& resources)
{
    for (const ZqConstantResource& resource : resources) {
        const std::vector<uint8_t>& data = resource.data;
        if (data.size() < 2)
            continue;
        const int32_t count = int32_t(uint16_t((data[0] << 8) | data[1]));
        auto constants = std::make_unique<ZqConstantGroup>();
        size_t offset = 2;
        for (int32_t k = 1; k <= count && offset < data.size(); ++k) {
            const size_t length = data[offset];
            if (offset + 1 + length > data.size())
                break;  // a cut resource: keep what was whole
            uint8_t utf8[256 * 3 + 1];
            VString text;
            if (MacPStringToUTF8(&data[offset], utf8, sizeof utf8, nullptr))
                TokenStringToVString(utf8, text);
            offset += 1 + length;
            const VIndex colon = text.FindUniChar(':');
            if (colon <= 0)
                continue;
            _AddOneConstant(*constants, resource.id, int16_t(k), text.GetSubString(1, colon - 1),
                            text.GetSubString(colon + 1, text.GetLength() - colon), true);
        }
        _AddGroup(std::move(constants), resource.name, resource.id);
    }
}

void VZqConstantList::_AddOneConstant(ZqConstantGroup& group, int16_t groupID, int16_t index, const VString& name,
                                      const VString& valueText, bool fromResources)
{
    qov::VValueSingle* value = nullptr;
    const VIndex colon = valueText.FindUniChar(':', valueText.GetLength(), true);
    if (colon <= 0) {
        if (fromResources) {
            value = new qov::VLong(ConstantsLong(valueText));
        } else {
            value = qov::ParseXMLValue(valueText);
            if (value == nullptr)
                return;
        }
    } else if (!fromResources && colon != valueText.GetLength() - 1) {
        value = new VString(valueText);  // "12:30" stays a text
    } else {
        VString text = valueText.GetSubString(1, colon - 1);
        const qov::UniChar type = colon < valueText.GetLength() ? valueText.GetUniChar(colon + 1) : 0;
        switch (type) {
            case 'L': case 'l': case 'I': case 'i':
                value = new qov::VLong(ConstantsLong(text));
                break;
            case 'R': case 'r': {
                const VIndex comma = text.FindUniChar(',');
                if (comma > 0)
                    text.SetUniChar(comma, '.');
                auto* real = new qov::VReal();
                real->FromString(text);
                value = real;
                break;
            }
            case 'S': case 's': case 'T': case 't':
                value = new VString(text);
                break;
            default:
                return;
        }
    }
    std::unique_ptr<qov::VValueSingle> owned(value);

    int32_t tokenID;
    if (groupID >= kZqConstantNamedGroupID || groupID < 0) {
        if (fByName.count(name) != 0)
            return;
        tokenID = ++fNextID;
    } else {
        tokenID = int32_t(groupID) * 65536 + index;
    }
    if (fByTokenID.count(tokenID) != 0)
        return;
    auto constant = std::make_unique<VZqConstant>(name, tokenID, groupID, index, owned.release());
    VZqConstant* raw = constant.get();
    group.push_back(raw);
    fByName.emplace(name, raw);
    fByTokenID.emplace(tokenID, std::move(constant));
}

void VZqConstantList::_AddGroup(std::unique_ptr<ZqConstantGroup> group, const VString& name, int16_t groupID)
{
    ZqConstantGroup* raw = group.get();
    fGroups.push_back(std::move(group));
    fGroupIDs.emplace(groupID, raw);
    fGroupNames.emplace(name, raw);
}

bool VZqConstantList::GetNameFromValue(int16_t groupID, int32_t value, VString& outName) const
{
    const ZqConstantGroup* group = GetFirstGroupContentsByResourceID(groupID);
    if (group == nullptr)
        return false;
    const qov::VLong wanted(value);
    for (const VZqConstant* constant : *group) {
        const qov::VValueSingle* v = constant->GetValue();
        if (v != nullptr && v->GetValueKind() == wanted.GetValueKind() && v->GetLong() == value) {
            outName = constant->GetName();
            return true;
        }
    }
    return false;
}

const VZqConstant* VZqConstantList::GetByName(const VString& name) const
{
    auto found = fByName.find(name);
    return found == fByName.end() ? nullptr : found->second;
}

bool VZqConstantList::BuildTokenFromName(const VString& name, uint8_t* outToken) const
{
    const VZqConstant* constant = GetByName(name);
    if (constant == nullptr)
        return false;
    constant->BuildToken(outToken);
    return true;
}

bool VZqConstantList::Enumerate(EnumerateCallback callback, void* userData) const
{
    for (const auto& [id, constant] : fByTokenID) {
        if (!callback(*constant, userData))
            return false;
    }
    return true;
}

void VZqConstantList::FindBeginsWith(const VString& prefix, std::vector<VString>& outNames) const
{
    for (const auto& [name, constant] : fByName) {
        if (name.BeginsWith(prefix))
            outNames.push_back(name);
    }
}

void VZqConstantList::GetGroupNames(std::vector<VString>& outNames) const
{
    for (const auto& [name, group] : fGroupNames)
        outNames.push_back(name);
}

const ZqConstantGroup* VZqConstantList::GetGroupContents(const VString& groupName) const
{
    auto found = fGroupNames.find(groupName);
    return found == fGroupNames.end() ? nullptr : found->second;
}

const ZqConstantGroup* VZqConstantList::GetFirstGroupContentsByResourceID(int16_t groupID) const
{
    auto found = fGroupIDs.find(groupID);
    return found == fGroupIDs.end() ? nullptr : found->second;
}

const VZqConstant* VZqConstantList::_GetFromToken(const uint8_t* token) const
{
    int16_t groupID = 0, index = 0;
    if (VZqConstant::ReadCodedToken(token, groupID, index)) {
        auto found = fByTokenID.find(int32_t(groupID) * 65536 + index);
        return found == fByTokenID.end() ? nullptr : found->second.get();
    }
    VString name;
    TokenStringToVString(token, name);
    return GetByName(name);
}

// ---------------------------------------------------------------------------------------------
// VZqConstantsManager

VZqConstantsManager* VZqConstantsManager::Get()
{
    std::lock_guard<std::mutex> lock(sConstantsManagerMutex);
    if (sConstantsManager == nullptr)
        sConstantsManager = new VZqConstantsManager();
    return sConstantsManager;
}

void VZqConstantsManager::UnloadConstants()
{
    std::lock_guard<std::mutex> lock(sConstantsManagerMutex);
    delete sConstantsManager;
    sConstantsManager = nullptr;
}

void VZqConstantsManager::Register(VZqConstantList* list)
{
    if (list == nullptr)
        return;
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& registered : fLists) {
        if (registered.Get() == list)
            return;
    }
    fLists.emplace_back(list);
}

void VZqConstantsManager::Unregister(VZqConstantList* list)
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (auto it = fLists.begin(); it != fLists.end(); ++it) {
        if (it->Get() == list) {
            fLists.erase(it);
            return;
        }
    }
}

const qov::VValueSingle* VZqConstantsManager::GetValue(const VString& name) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& list : fLists) {
        const VZqConstant* constant = list->GetByName(name);
        if (constant != nullptr && constant->GetValue() != nullptr)
            return constant->GetValue();
    }
    return nullptr;
}

const qov::VValueSingle* VZqConstantsManager::GetValue(const uint8_t* token) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& list : fLists) {
        if (const VZqConstant* constant = list->_GetFromToken(token))
            return constant->GetValue();
    }
    return nullptr;
}

bool VZqConstantsManager::GetValue(const uint8_t* token, champvar& outValue) const
{
    outValue.typ = kCV_Undefined;
    outValue.flags = 0;
    const qov::VValueSingle* value = GetValue(token);
    if (value == nullptr)
        return false;
    switch (value->GetValueKind()) {
        case qov::VK_LONG:
        case qov::VK_WORD:
        case qov::VK_BYTE:
            outValue.typ = kCV_LongInt;
            outValue.longint = value->GetLong();
            return true;
        case qov::VK_REAL:
        case qov::VK_FLOAT:
        case qov::VK_LONG8:
            outValue.typ = kCV_Real;
            outValue.real = value->GetReal();
            return true;
        case qov::VK_BOOLEAN:
            outValue.typ = kCV_Boolean;
            outValue.boolean = value->GetBoolean() ? 1 : 0;
            return true;
        default: {
            VString text;
            value->GetString(text);
            VStringToCV(text, outValue);
            return true;
        }
    }
}

bool VZqConstantsManager::GetName(const uint8_t* token, VString& outName) const
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (const auto& list : fLists) {
            if (const VZqConstant* constant = list->_GetFromToken(token)) {
                outName = constant->GetName();
                return true;
            }
        }
    }
    int16_t groupID = 0, index = 0;
    if (VZqConstant::ReadCodedToken(token, groupID, index)) {
        outName.Clear();
        outName.AppendUniChar(0x2018);
        outName.AppendUniChar('k');
        outName.AppendLong(groupID);
        outName.AppendUniChar(';');
        outName.AppendLong(index);
        outName.AppendUniChar(0x2018);
    } else {
        TokenStringToVString(token, outName);
    }
    return false;
}

bool VZqConstantsManager::GetName(int16_t groupID, int16_t index, VString& outName) const
{
    uint8_t token[8];
    VZqConstant::BuildCodedToken(groupID, index, token);
    return GetName(token, outName);
}

bool VZqConstantsManager::GetNameFromValue(int16_t groupID, int32_t value, VString& outName) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& list : fLists) {
        if (list->GetNameFromValue(groupID, value, outName))
            return true;
    }
    return false;
}

bool VZqConstantsManager::BuildTokenFromName(const VString& name, uint8_t* outToken) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& list : fLists) {
        if (list->BuildTokenFromName(name, outToken))
            return true;
    }
    return false;
}

bool VZqConstantsManager::Enumerate(VZqConstantList::EnumerateCallback callback, void* userData) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& list : fLists) {
        if (!list->Enumerate(callback, userData))
            return false;
    }
    return true;
}

void VZqConstantsManager::FindBeginsWith(const VString& prefix, std::vector<VString>& outNames, bool allLists) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& list : fLists) {
        list->FindBeginsWith(prefix, outNames);
        if (!allLists && outNames.size() > 2)
            break;
    }
}

void VZqConstantsManager::GetGroupNames(std::vector<VString>& outNames) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& list : fLists)
        list->GetGroupNames(outNames);
}

const ZqConstantGroup* VZqConstantsManager::GetGroupContents(const VString& groupName) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fLists.empty() ? nullptr : fLists.front()->GetGroupContents(groupName);
}

const ZqConstantGroup* VZqConstantsManager::GetFirstGroupContentsByResourceID(int16_t groupID) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (const auto& list : fLists) {
        if (const ZqConstantGroup* group = list->GetFirstGroupContentsByResourceID(groupID))
            return group;
    }
    return nullptr;
}
