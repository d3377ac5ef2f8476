// The parameters record and the structure's extra properties.
#include "app/database/ZqParameters.h"

#include <cstring>

#include "app/database/VZqUserLocks.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fenestra/VAlert.h"
#include "platform/fundo/bags/VValueBag.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;

namespace {

constexpr size_t kMagicOffset = 0, kTableCountOffset = 2, kVersionOffset = 4, kSecondaryVersionOffset = 8,
                 kFormListOffset = 16;
constexpr size_t kOwnerInEntry = 12, kTriggerInEntry = 16, kFormListInEntry = 20;

template <class T>
T Read(Handle inRecord, size_t inOffset)
{
    T value = 0;
    if (inRecord != nullptr && size_t(GetHandleSize(inRecord)) >= inOffset + sizeof(T))
        std::memcpy(&value, *inRecord + inOffset, sizeof(T));
    return value;
}

template <class T>
void Write(Handle ioRecord, size_t inOffset, T inValue)
{
    if (ioRecord != nullptr && size_t(GetHandleSize(ioRecord)) >= inOffset + sizeof(T))
        std::memcpy(*ioRecord + inOffset, &inValue, sizeof(T));
}

size_t EntryOffset(sWORD inTable)
{
    return size_t(ZqParam::kMinSize) + size_t(ZqParam::kTableEntrySize) * size_t(inTable - 1);
}

void PlainAlert(const char* inMessage)
{
    VAlert::Show(VString(), VString(inMessage), {VString("OK")}, 1);
}

}  // namespace

namespace ZqParam {

bool IsSound(Handle inRecord)
{
    return inRecord != nullptr && GetHandleSize(inRecord) >= kMinSize && GetMagic(inRecord) == kMagic;
}

sWORD GetMagic(Handle inRecord) { return Read<sWORD>(inRecord, kMagicOffset); }
sWORD GetTableCount(Handle inRecord) { return Read<sWORD>(inRecord, kTableCountOffset); }
sLONG GetVersion(Handle inRecord) { return Read<sLONG>(inRecord, kVersionOffset); }
sLONG GetSecondaryVersion(Handle inRecord) { return Read<sLONG>(inRecord, kSecondaryVersionOffset); }
sLONG GetProjectFormListID(Handle inRecord) { return Read<sLONG>(inRecord, kFormListOffset); }

sLONG GetTriggerID(Handle inRecord, sWORD inTable)
{
    if (inTable < 1 || inTable > GetTableCount(inRecord))
        return 0;
    return Read<sLONG>(inRecord, EntryOffset(inTable) + kTriggerInEntry);
}

sLONG GetTableFormListID(Handle inRecord, sWORD inTable)
{
    if (inTable < 1 || inTable > GetTableCount(inRecord))
        return 0;
    return Read<sLONG>(inRecord, EntryOffset(inTable) + kFormListInEntry);
}

sLONG GetTableOwnerID(Handle inRecord, sWORD inTable)
{
    if (inTable < 1 || inTable > GetTableCount(inRecord))
        return 0;
    return Read<sLONG>(inRecord, EntryOffset(inTable) + kOwnerInEntry);
}

void SetTableOwnerID(Handle ioRecord, sWORD inTable, sLONG inOwner)
{
    if (inTable >= 1 && inTable <= GetTableCount(ioRecord))
        Write(ioRecord, EntryOffset(inTable) + kOwnerInEntry, inOwner);
}

void SetTableFormListID(Handle ioRecord, sWORD inTable, sLONG inID)
{
    if (inTable >= 1 && inTable <= GetTableCount(ioRecord))
        Write(ioRecord, EntryOffset(inTable) + kFormListInEntry, inID);
}

void SetMagic(Handle ioRecord, sWORD inMagic) { Write(ioRecord, kMagicOffset, inMagic); }
void SetVersion(Handle ioRecord, sLONG inVersion) { Write(ioRecord, kVersionOffset, inVersion); }
void SetProjectFormListID(Handle ioRecord, sLONG inID) { Write(ioRecord, kFormListOffset, inID); }

// Makes the record at least that long, the new bytes zero.
bool Grow(Handle ioRecord, sLONG inSize)
{
    const sLONG old = GetHandleSize(ioRecord);
    if (old >= inSize)
        return true;
    if (sethsize(ioRecord, inSize) != 0)
        return false;
    std::memset(*ioRecord + old, 0, size_t(inSize - old));
    return true;
}

bool SetTableCount(Handle ioRecord, sWORD inCount)
{
    if (ioRecord == nullptr || inCount < 0)
        return false;
    const sLONG needed = inCount > 0 ? sLONG(EntryOffset(inCount)) + kTableEntrySize : kMinSize;
    if (!Grow(ioRecord, needed))
        return false;
    Write(ioRecord, kTableCountOffset, inCount);
    return true;
}

bool SetTableIDs(Handle ioRecord, sWORD inTable, sLONG inTriggerID, sLONG inFormListID)
{
    if (ioRecord == nullptr || inTable < 1)
        return false;
    const sLONG needed = sLONG(EntryOffset(inTable)) + kTableEntrySize;
    if (!Grow(ioRecord, needed))
        return false;
    if (GetTableCount(ioRecord) < inTable)
        Write(ioRecord, kTableCountOffset, inTable);
    Write(ioRecord, EntryOffset(inTable) + kTriggerInEntry, inTriggerID);
    Write(ioRecord, EntryOffset(inTable) + kFormListInEntry, inFormListID);
    return true;
}

}  // namespace ZqParam

// --- The record

VZqUserLock* VZqParameters::BeginEditParam(uLONG inFlags, Handle* outRecord, VZqUserLock* inLock)
{
    VZqUserLock* lock = VZqUserLockManager::GetDefault()->AcquireDatabaseSettings(inFlags, nullptr, inLock);
    if (lock != nullptr)
        ReloadParam();
    if (outRecord)
        *outRecord = lock != nullptr ? fParam : nullptr;
    return lock;
}

void VZqParameters::ReloadParam()
{
    if (!fWritable || fManager == nullptr)
        return;
    CPseudoResContainer* container = fManager->GetDBRes();
    if (container == nullptr)
        return;
    sWORD err = 0;
    fParam = container->GetRes(ZqParam::kType, 0, &err);
    _CheckPRZq(fParam);
}

void VZqParameters::EndEditParam(VZqUserLock*& ioLock, bool inWrite)
{
    if (inWrite)
        _WriteParam();
    VZqUserLockManager::Release(ioLock);
}

void VZqParameters::_WriteParam()
{
    if (fManager == nullptr || fParam == nullptr)
        return;
    if (ZqParam::GetMagic(fParam) != ZqParam::kMagic) {
        PlainAlert("PRZq resource has been damaged in memory! Please quit as soon as possible.");
        return;
    }
    CPseudoResContainer* container = fManager->GetDBRes();
    if (container == nullptr)
        return;
    container->AddResData(*fParam, GetHandleSize(fParam), ZqParam::kType, 1, nullptr, nullptr, true);
    fManager->WriteResource(fParam);
}

bool VZqParameters::_CheckPRZq(Handle inRecord)
{
    if (ZqParam::IsSound(inRecord))
        return true;
    CPseudoResContainer* container = fManager && inRecord ? fManager->FindRes(inRecord) : nullptr;
    Handle previous = nullptr;
    if (container != nullptr) {
        sWORD err = 0;
        previous = container->GetRes(ZqParam::kType, 1, &err);
    }
    if (previous == nullptr) {
        PlainAlert("PRZq resource damaged and no previous version available!");
        return false;
    }
    if (!ZqParam::IsSound(previous)) {
        PlainAlert("Both PRZq resource and its previous version are damaged!");
        return false;
    }
    if (VAlert::Show(VString("PRZq resource damaged!"), VString("Do you want to use its previous version?"),
                     {VString("Yes"), VString("No")}, 1) != 1)
        return false;
    const sLONG size = GetHandleSize(previous);
    if (sethsize(inRecord, size) != 0)
        return false;
    std::memcpy(*inRecord, *previous, size_t(size));
    fManager->WriteResource(inRecord);
    return true;
}

// --- Extra properties

VValueBag* VZqParameters::RetainExtraProperties() const
{
    return fBase ? fBase->RetainExtraProperties() : nullptr;
}

VValueBag* VZqParameters::CopyExtraProperties() const
{
    VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
    return bag ? bag->Clone() : new VValueBag;
}

void VZqParameters::SetExtraProperties(VValueBag* inBag)
{
    if (fBase && inBag)
        fBase->SetExtraProperties(inBag);
}

VValueBag* VZqParameters::RetainDataFileExtraProperties() const
{
    return fBase ? fBase->RetainDataExtraProperties() : nullptr;
}

VValueBag* VZqParameters::CopyDataFileExtraProperties() const
{
    VRefPtr<VValueBag> bag(RetainDataFileExtraProperties(), false);
    return bag ? bag->Clone() : new VValueBag;
}

void VZqParameters::SetDataFileExtraProperties(VValueBag* inBag)
{
    if (fBase && inBag)
        fBase->SetDataExtraProperties(inBag);
}

template <class Change>
void VZqParameters::_ChangeExtraProperties(Change inChange)
{
    if (fBase == nullptr)
        return;
    VRefPtr<VValueBag> copy(CopyExtraProperties(), false);
    inChange(*copy);
    fBase->SetExtraProperties(copy.Get());
}

bool VZqParameters::ContainsValidSourceCode() const
{
    VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
    return DBZqBagKeys::source_code_available.Get(bag.Get());
}

bool VZqParameters::ContainsValidCompiledCode(ECompiledCodeArch inArch) const
{
    if (inArch != eIntel && inArch != eIntel64)
        return false;
    VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
    const uLONG compiled = (inArch == eIntel ? DBZqBagKeys::intel_code_stamp : DBZqBagKeys::intel64_code_stamp).Get(bag.Get());
    return compiled != 0 && compiled == DBZqBagKeys::source_code_stamp.Get(bag.Get());
}

uLONG VZqParameters::GetSourceCodeStamp() const
{
    VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
    return DBZqBagKeys::source_code_stamp.Get(bag.Get());
}

void VZqParameters::InvalidateCompiledCode()
{
    _ChangeExtraProperties([](VValueBag& ioBag) {
        uLONG stamp = DBZqBagKeys::source_code_stamp.Get(&ioBag) + 1;   // wraps to 0 past all bits set
        if (stamp == 0)
            stamp = 1;
        DBZqBagKeys::source_code_stamp.Set(&ioBag, stamp);
    });
}

void VZqParameters::SetCompiledCodeStamps(uLONG inStamp, bool inIntel, bool inIntel64)
{
    _ChangeExtraProperties([&](VValueBag& ioBag) {
        if (inIntel)
            DBZqBagKeys::intel_code_stamp.Set(&ioBag, inStamp);
        if (inIntel64)
            DBZqBagKeys::intel64_code_stamp.Set(&ioBag, inStamp);
    });
}

sLONG VZqParameters::GetDatabaseTypeFromBag(const VValueBag* inBag, ECompilerLastOpeningMode* outMode)
{
    const uLONG compiled = DBZqBagKeys::intel_code_stamp.Get(inBag);
    const bool valid = compiled != 0 && compiled == DBZqBagKeys::source_code_stamp.Get(inBag);
    const bool source = DBZqBagKeys::source_code_available.Get(inBag);
    sLONG type = 1;
    ECompilerLastOpeningMode mode = eCompiled;
    if (source && valid) {
        type = 2;
        mode = ECompilerLastOpeningMode(DBZqBagKeys::last_opening_mode.Get(inBag));
    } else if (source) {
        type = 0;
        mode = eInterpreted;
    }
    if (outMode)
        *outMode = mode;
    return type;
}

sLONG VZqParameters::GetType(ECompilerLastOpeningMode* outMode) const
{
    VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
    return GetDatabaseTypeFromBag(bag.Get(), outMode);
}

void VZqParameters::SetLastOpeningMode(ECompilerLastOpeningMode inMode)
{
    VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
    if (DBZqBagKeys::last_opening_mode.Get(bag.Get()) == inMode)
        return;
    _ChangeExtraProperties([&](VValueBag& ioBag) { DBZqBagKeys::last_opening_mode.Set(&ioBag, inMode); });
}

void VZqParameters::SetStructJournalFlagEnabled(bool inEnabled)
{
    _ChangeExtraProperties([&](VValueBag& ioBag) {
        VValueBag* journal = ioBag.GetUniqueElement(DBZqBagKeys::journal_file);
        if (journal == nullptr) {
            VRefPtr<VValueBag> created(new VValueBag, false);
            ioBag.ReplaceElement(DBZqBagKeys::journal_file, created.Get());
            journal = created.Get();
        }
        journal->SetBool(DBZqBagKeys::journal_file_enabled, inEnabled);
    });
}

bool VZqParameters::GetStructJournalFlagEnabled() const
{
    VRefPtr<VValueBag> bag(RetainExtraProperties(), false);
    const VValueBag* journal = bag ? bag->GetUniqueElement(DBZqBagKeys::journal_file) : nullptr;
    bool enabled = false;
    if (journal)
        journal->GetBool(DBZqBagKeys::journal_file_enabled, enabled);
    return enabled;
}

// --- StParamEdit

StParamEdit::StParamEdit(VZqParameters* inParameters, uLONG inFlags, VZqUserLock* inLock) : fParameters(inParameters)
{
    if (fParameters)
        fLock = fParameters->BeginEditParam(inFlags, &fRecord, inLock);
}

StParamEdit::~StParamEdit()
{
    if (fLock != nullptr) {
        fParameters->_WriteParam();
        VZqUserLockManager::Release(fLock);
    }
}

void StParamEdit::Flush(bool inWrite)
{
    if (fLock == nullptr)
        return;
    if (inWrite)
        fParameters->_WriteParam();
    VZqUserLockManager::Release(fLock);
}
