// The language's named constants: one constant, the lists loaded from XLIFF groups and legacy
// resources, and the process-wide manager that answers lookups from the registered lists.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "language/values/LanguageValue.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VValueSingle;
class VValueBag;
}  // namespace qov
class IZqStringLocalizer;

// Groups from this id on are named constants with running token ids; below, constants are coded
// by group and index.
constexpr int16_t kZqConstantNamedGroupID = 15000;

class VZqConstant : public qov::VObject {
public:
    VZqConstant(const qov::VString& name, int32_t tokenID, int16_t groupID, int16_t index, qov::VValueSingle* value);
    ~VZqConstant() override;
    VZqConstant(const VZqConstant&) = delete;
    VZqConstant& operator=(const VZqConstant&) = delete;

    const qov::VString& GetName() const { return fName; }
    int32_t GetTokenID() const { return fTokenID; }
    int16_t GetGroupID() const { return fGroupID; }
    int16_t GetIndex() const { return fIndex; }
    const qov::VValueSingle* GetValue() const { return fValue; }

    // The constant token (256 bytes at most): the name as a token string for named groups, else the
    // coded reference: length 5, the byte 2, group id and index as 16-bit integers.
    void BuildToken(uint8_t* token) const;
    static void BuildCodedToken(int16_t groupID, int16_t index, uint8_t* token);
    // A coded reference's group id and index; false for a named token.
    static bool ReadCodedToken(const uint8_t* token, int16_t& groupID, int16_t& index);

private:
    qov::VString fName;
    int32_t fTokenID;
    int16_t fGroupID;
    int16_t fIndex;
    qov::VValueSingle* fValue;  // owned; may be null
};

// One legacy constants resource: its name (the group name), id and data (a 16-bit big-endian
// count, then that many length-prefixed strings in the legacy code page, "name:value").
struct ZqConstantResource {
    qov::VString name;
    int16_t id = 0;
    std::vector<uint8_t> data;
};

using ZqConstantGroup = std::vector<VZqConstant*>;

class VZqConstantList : public qov::VObject, public qov::IRefCountable {
public:
    // A new list (one reference) from the "x-ZqK#" XLIFF groups (keys resolved by the localizer)
    // and from legacy resources; null when nothing was loaded.
    static VZqConstantList* Create(IZqStringLocalizer* localizer, const std::vector<const qov::VValueBag*>* xliffGroups,
                                   const std::vector<ZqConstantResource>* resources);

    bool GetNameFromValue(int16_t groupID, int32_t value, qov::VString& outName) const;
    bool BuildTokenFromName(const qov::VString& name, uint8_t* outToken) const;
    using EnumerateCallback = bool (*)(const VZqConstant& constant, void* userData);
    bool Enumerate(EnumerateCallback callback, void* userData) const;
    void FindBeginsWith(const qov::VString& prefix, std::vector<qov::VString>& outNames) const;
    void GetGroupNames(std::vector<qov::VString>& outNames) const;
    const ZqConstantGroup* GetGroupContents(const qov::VString& groupName) const;
    const ZqConstantGroup* GetFirstGroupContentsByResourceID(int16_t groupID) const;
    const VZqConstant* GetByName(const qov::VString& name) const;
    const VZqConstant* _GetFromToken(const uint8_t* token) const;
    bool IsEmpty() const { return fByTokenID.empty(); }

protected:
    VZqConstantList();
    ~VZqConstantList() override;

private:
    struct NameLess {
        bool operator()(const qov::VString& a, const qov::VString& b) const;
    };
    void _LoadFromBag(IZqStringLocalizer* localizer, const qov::VValueBag& group);
    void _LoadFromResources(const std::vector<ZqConstantResource>& resources);
    void _AddOneConstant(ZqConstantGroup& group, int16_t groupID, int16_t index, const qov::VString& name,
                         const qov::VString& valueText, bool fromResources);
    void _AddGroup(std::unique_ptr<ZqConstantGroup> group, const qov::VString& name, int16_t groupID);

    std::unordered_map<int32_t, std::unique_ptr<VZqConstant>> fByTokenID;
    std::map<qov::VString, VZqConstant*, NameLess> fByName;
    int16_t fNextID = 0;
    std::map<qov::VString, ZqConstantGroup*, NameLess> fGroupNames;
    std::multimap<int16_t, ZqConstantGroup*> fGroupIDs;
    std::vector<std::unique_ptr<ZqConstantGroup>> fGroups;
};

class VZqConstantsManager : public qov::VObject {
public:
    static VZqConstantsManager* Get();
    // Deletes the manager (at quit); Get then starts a new one.
    static void UnloadConstants();

    void Register(VZqConstantList* list);
    void Unregister(VZqConstantList* list);

    const qov::VValueSingle* GetValue(const qov::VString& name) const;
    const qov::VValueSingle* GetValue(const uint8_t* token) const;
    // The value as a language value (uninitialised record); kind 5 and false without one.
    bool GetValue(const uint8_t* token, champvar& outValue) const;
    bool GetName(const uint8_t* token, qov::VString& outName) const;
    bool GetName(int16_t groupID, int16_t index, qov::VString& outName) const;
    bool GetNameFromValue(int16_t groupID, int32_t value, qov::VString& outName) const;
    bool BuildTokenFromName(const qov::VString& name, uint8_t* outToken) const;
    bool Enumerate(VZqConstantList::EnumerateCallback callback, void* userData) const;
    void FindBeginsWith(const qov::VString& prefix, std::vector<qov::VString>& outNames, bool allLists) const;
    void GetGroupNames(std::vector<qov::VString>& outNames) const;
    const ZqConstantGroup* GetGroupContents(const qov::VString& groupName) const;
    const ZqConstantGroup* GetFirstGroupContentsByResourceID(int16_t groupID) const;

private:
    VZqConstantsManager() = default;
    ~VZqConstantsManager() override = default;

    mutable std::mutex fMutex;
    std::vector<qov::VRefPtr<VZqConstantList>> fLists;
};
