// Variable tables: lookup by name index and sorted vector, assignment with stamps.
#include "language/interpreter/VZqVariables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "language/interpreter/Interpreter.h"
#include "language/interpreter/ZqErrors.h"
#include "language/syntax/Formula.h"
#include "language/text/LegacyStrings.h"
#include "language/values/ValueAssign.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/intl/VCollator.h"



namespace {

// Kinds whose value is all in the first 8 bytes of the record's payload: no storage to convert,
// share or free.
bool VariablesIsPlainNumber(uint8_t kind)
{
    return kind == kCV_Real || kind == kCV_LongInt || kind == kCV_Time || kind == kCV_Long8 || kind == kCV_Boolean ||
           kind == kCV_Date;
}

}  // namespace

namespace {

qov::VString VariablesNameToString(const uint8_t* name)
{
    qov::VString text;
    TokenStringToVString(name, text);
    return text;
}

int VariablesCompare(const qov::VCollator* collator, const qov::VString& a, const qov::VString& b)
{
    if (collator != nullptr) {
        const qov::CompareResult r = collator->CompareString(a, b, false);
        return r == qov::CR_SMALLER ? -1 : (r == qov::CR_BIGGER ? 1 : 0);
    }
    const int c = a.View().compare(b.View());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool VariablesEqual(const qov::VCollator* collator, const qov::VString& a, const qov::VString& b)
{
    if (collator != nullptr)
        return collator->EqualString(a, b, false);
    return a.View() == b.View();
}

calcblock* VariablesCurrentBlock()
{
    return calcblock::GetCurrent();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

VZqVariable::VZqVariable(VZqVariables* owner, const qov::VString& name, int32_t nameOffset)
    : fOwner(owner), fName(name), fNameOffset(nameOffset)
{
    fRecord.value.typ = kCV_Undefined;
    fRecord.value.flags = 0;
}

VZqVariable::~VZqVariable()
{
    DisposeCV(fRecord.value);
}

bool VZqVariable::ReplaceValue(champvar* value, bool touch, const uint8_t* dimmed, const uint32_t* stamp)
{
    uint16_t flags = fRecord.flags;
    if (dimmed != nullptr) {
        const uint16_t wanted = *dimmed ? uint16_t(flags | VZqAttributedValue::kDimmed)
                                        : uint16_t(flags & ~VZqAttributedValue::kDimmed);
        if (wanted != flags)
            touch = true;
        flags = wanted;
    }
    if (value != nullptr) {
        if (stamp != nullptr)
            fRecord.stamp = *stamp;
        else if (touch || VZqVariables::IsDifferentCV(fRecord.value, *value))
            ++fRecord.stamp;
        fRecord.flags = flags;
        copy2cv(*value, fRecord.value);
        return true;
    }
    fRecord.flags = flags;
    if (stamp != nullptr)
        fRecord.stamp = *stamp;
    else if (touch)
        ++fRecord.stamp;
    return true;
}

// ---------------------------------------------------------------------------------------------

VZqVariables::VZqVariables(bool unicode) : fUnicode(unicode) {}

VZqVariable* VZqVariables::_IndexFind(const uint8_t* name) const
{
    if (fIndex.empty())
        return nullptr;
    const uint32_t hash = ComputeConstStringPtrHash(name);
    const size_t mask = fIndex.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const IndexSlot& slot = fIndex[i];
        if (slot.variable == nullptr)
            return nullptr;
        if (slot.hash == hash) {
            const uint8_t* stored = fNamePool.data() + slot.variable->GetNameOffset();
            if (stored[0] == name[0] && std::memcmp(stored + 1, name + 1, name[0]) == 0)
                return slot.variable;
        }
    }
}

void VZqVariables::_IndexInsert(VZqVariable* variable, uint32_t hash)
{
    // Kept at most half full, so that probes stay short and always end on an empty slot.
    if ((fIndexCount + 1) * 2 > fIndex.size()) {
        std::vector<IndexSlot> larger(fIndex.empty() ? 16 : fIndex.size() * 2);
        const size_t mask = larger.size() - 1;
        for (const IndexSlot& slot : fIndex) {
            if (slot.variable == nullptr)
                continue;
            size_t i = slot.hash & mask;
            while (larger[i].variable != nullptr)
                i = (i + 1) & mask;
            larger[i] = slot;
        }
        fIndex.swap(larger);
    }
    const size_t mask = fIndex.size() - 1;
    size_t i = hash & mask;
    while (fIndex[i].variable != nullptr)
        i = (i + 1) & mask;
    fIndex[i] = IndexSlot{hash, variable};
    ++fIndexCount;
}

VZqVariables::~VZqVariables()
{
    for (VZqVariable* variable : fVariables)
        delete variable;
}

void VZqVariables::Clear()
{
    for (VZqVariable* variable : fVariables)
        delete variable;
    fVariables.clear();
    fIndex.clear();
    fIndexCount = 0;
    fNamePool.clear();
}

uint32_t VZqVariables::ComputeConstStringPtrHash(const uint8_t* name)
{
    const uint32_t n = name[0];
    uint32_t h = n;
    if (n <= 16) {
        for (uint32_t i = 1; i <= n; ++i)
            h = h * 257 + name[i];
    } else {
        for (uint32_t i = 1; i <= 8; ++i)
            h = h * 257 + name[i];
        for (uint32_t i = n - 7; i <= n; ++i)
            h = h * 257 + name[i];
    }
    return h + (h << (n % 32));
}

VZqVariable* VZqVariables::_Find(const qov::VCollator* collator, const uint8_t* name, size_t& insertAt)
{
    // The index answers exact spellings without converting the name; only a miss searches the
    // sorted list under the collator (and gives where a new variable goes).
    if (name[0] == 0 || name[1] != '$') {
        if (VZqVariable* found = _IndexFind(name); found != nullptr)
            return found;
    }
    const qov::VString text = VariablesNameToString(name);
    const auto lower = std::lower_bound(fVariables.begin(), fVariables.end(), text,
                                        [collator](const VZqVariable* v, const qov::VString& key) {
                                            return VariablesCompare(collator, v->GetName(), key) < 0;
                                        });
    insertAt = size_t(lower - fVariables.begin());
    if (lower != fVariables.end() && VariablesEqual(collator, (*lower)->GetName(), text))
        return *lower;
    return nullptr;
}

bool VZqVariables::_ConformToUnicode(champvar& value, bool& converted) const
{
    converted = false;
    if (fUnicode && (value.typ == kCV_ShortString || value.typ == kCV_Text || value.typ == kCV_FixedString)) {
        qov::VString text;
        if (!CVToString(value, text))
            return false;
        champvar result;
        VStringToCV(text, result);
        value = result;
        converted = true;
    } else if (!fUnicode && value.typ == kCV_UnicodeText) {
        champvar result;
        if (!copycv_adjustetype_uninitialized(value, result, kCV_Text, 0, 0))
            return false;
        value = result;
        converted = true;
    }
    return true;
}

VZqVariable* VZqVariables::_AddVariable(const uint8_t* name, size_t insertAt, champvar& value, const uint8_t* dimmed,
                                        const uint32_t* stamp, bool kindFixed)
{
    const qov::VString text = VariablesNameToString(name);
    const bool indexed = !(name[0] > 0 && name[1] == '$');
    int32_t offset = -1;
    VZqVariable* variable = nullptr;
    try {
        if (indexed) {
            offset = int32_t(fNamePool.size());
            fNamePool.insert(fNamePool.end(), name, name + name[0] + 1);
        }
        variable = new VZqVariable(this, text, offset);
        VZqAttributedValue* record = variable->GetAttributedValue();
        record->flags = uint16_t((dimmed != nullptr && *dimmed ? VZqAttributedValue::kDimmed : 0) |
                                 (kindFixed ? VZqAttributedValue::kKindFixed : 0));
        record->stamp = stamp != nullptr ? *stamp : 1;
        fVariables.insert(fVariables.begin() + std::ptrdiff_t(insertAt), variable);
        if (indexed)
            _IndexInsert(variable, ComputeConstStringPtrHash(name));
    } catch (...) {
        if (variable != nullptr) {
            const auto at = std::find(fVariables.begin(), fVariables.end(), variable);
            if (at != fVariables.end())
                fVariables.erase(at);
            delete variable;
        }
        // The memory error of the failed allocation; never report success by a zero number.
        procerr8(VariablesCurrentBlock(), 53, erreure.load() != 0 ? int16_t(erreure.load()) : int16_t(kErrMemory));
        return nullptr;
    }
    copy2cv(value, variable->GetAttributedValue()->value);
    return variable;
}

bool VZqVariables::GetValue(const qov::VCollator* collator, const uint8_t* name, champvar* value, bool* kindFixed,
                            bool* dimmed, uint32_t* stamp)
{
    size_t at = 0;
    VZqVariable* variable = _Find(collator, name, at);
    if (variable == nullptr) {
        if (kindFixed) *kindFixed = false;
        if (dimmed) *dimmed = false;
        if (stamp) *stamp = 0;
        if (value) {
            value->typ = kCV_Undefined;
            value->flags = 0;
        }
        return false;
    }
    const VZqAttributedValue* record = variable->GetAttributedValue();
    if (kindFixed) *kindFixed = (record->flags & VZqAttributedValue::kKindFixed) != 0;
    if (dimmed) *dimmed = (record->flags & VZqAttributedValue::kDimmed) != 0;
    if (stamp) *stamp = record->stamp;
    if (value) {
        copy2cv(record->value, *value);
        value->flags = 0;
    }
    return true;
}

int16_t VZqVariables::SetValue(const qov::VCollator* collator, const uint8_t* name, champvar* value, uint32_t options,
                               const uint8_t* dimmed, const uint32_t* stamp)
{
    size_t at = 0;
    VZqVariable* variable = _Find(collator, name, at);
    const bool touch = (options & 0x01) != 0;
    if (value == nullptr) {
        if (variable == nullptr)
            return -1;
        return variable->ReplaceValue(nullptr, touch, dimmed, stamp) ? 0 : -3;
    }
    if (variable != nullptr)
        return SetAttributedValue(variable->GetAttributedValue(), value, options, dimmed, stamp);
    const bool move = (options & kSetValueMove) != 0;
    champvar copy;
    copy2cv(*value, copy);
    bool converted = false;
    if (!_ConformToUnicode(copy, converted)) {
        if (move)
            effcv(*value);
        return -3;
    }
    if (converted) {
        if (move)
            effcv(*value);
    } else if (move) {
        value->typ = kCV_Undefined;  // the copy holds its storage now
    } else {
        copy.typ = kCV_Undefined;
        if (!copycv(*value, copy))
            return -3;
    }
    if (_AddVariable(name, at, copy, dimmed, stamp, false) == nullptr) {
        DisposeCV(copy);
        return -3;
    }
    return 0;
}

int16_t VZqVariables::SetAttributedValue(VZqAttributedValue* record, champvar* value, uint32_t options,
                                         const uint8_t* dimmed, const uint32_t* stamp)
{
    const bool touch = (options & 0x01) != 0;
    if (dimmed == nullptr && stamp == nullptr && VariablesIsPlainNumber(value->typ) &&
        value->typ == record->value.typ) {
        // A number into a number of its own kind: what the general path below does, without
        // copying the records around (nothing to convert, free or take over).
        const bool changed = touch || VZqVariables::IsDifferentCV(record->value, *value);
        // Such values lie in the first 8 bytes of the payload.
        std::memcpy(&record->value.real, &value->real, 8);
        if (changed)
            ++record->stamp;
        return 0;
    }
    champvar work;
    copy2cv(record->value, work);
    champvar source;
    copy2cv(*value, source);
    uint32_t setOptions = options & ~0x01u;
    const bool kindFixed = (record->flags & VZqAttributedValue::kKindFixed) != 0;
    bool converted = false;
    if (!kindFixed) {
        if (!_ConformToUnicode(source, converted)) {
            if ((options & kSetValueMove) != 0)
                effcv(*value);
            return -3;
        }
        if (converted)
            setOptions |= kSetValueMove;
    }
    const int16_t result = DataSourceSetValue(work, source, !kindFixed, setOptions);
    // With the move option DataSourceSetValue consumed source, taken or freed, whatever it answered:
    // when source was the caller's value (a shallow copy), the caller's record must not free it again.
    if ((options & kSetValueMove) != 0) {
        if (converted)
            effcv(*value);
        else
            value->typ = kCV_Undefined;
    }
    if (result != 0)
        return result;
    // DataSourceSetValue wrote the work value; the stamp compares it with what was stored.
    const bool changed = touch || VZqVariables::IsDifferentCV(record->value, work) ||
                         record->value.typ != work.typ;
    if (stamp != nullptr)
        record->stamp = *stamp;
    else if (changed || touch)
        ++record->stamp;
    if (dimmed != nullptr)
        record->flags = uint16_t(*dimmed ? record->flags | VZqAttributedValue::kDimmed
                                         : record->flags & ~VZqAttributedValue::kDimmed);
    copy2cv(work, record->value);
    return 0;
}

VZqAttributedValue* VZqVariables::FindIndexed(const uint8_t* name)
{
    if (name[0] > 0 && name[1] == '$')
        return nullptr;
    VZqVariable* found = _IndexFind(name);
    return found != nullptr ? found->GetAttributedValue() : nullptr;
}

int16_t VZqVariables::ReplaceValue(const qov::VCollator* collator, const uint8_t* name, champvar* value,
                                   const uint8_t* dimmed, const uint32_t* stamp)
{
    size_t at = 0;
    VZqVariable* variable = _Find(collator, name, at);
    if (value == nullptr) {
        if (variable != nullptr)
            return variable->ReplaceValue(nullptr, true, dimmed, stamp) ? 0 : -3;
        champvar undefined;
        undefined.typ = kCV_Undefined;
        undefined.flags = 0;
        return _AddVariable(name, at, undefined, dimmed, stamp, false) ? 0 : -3;
    }
    champvar work;
    copy2cv(*value, work);
    bool converted = false;
    if (!_ConformToUnicode(work, converted))
        return -3;
    if (converted)
        DisposeCV(*value);
    if (variable != nullptr)
        return variable->ReplaceValue(&work, true, dimmed, stamp) ? 0 : -3;
    return _AddVariable(name, at, work, dimmed, stamp, false) ? 0 : -3;
}

int16_t VZqVariables::DefineVariable(const qov::VCollator* collator, const uint8_t* name, uint8_t kind, int16_t length)
{
    if (IsArrayKind(kind))
        return -5;
    if (fUnicode ? (kind == kCV_ShortString || kind == kCV_Text || kind == kCV_FixedString) : kind == kCV_UnicodeText)
        return -5;
    size_t at = 0;
    VZqVariable* variable = _Find(collator, name, at);
    if (variable != nullptr) {
        VZqAttributedValue* record = variable->GetAttributedValue();
        record->flags |= VZqAttributedValue::kKindFixed;
        if (record->value.typ == kind && (kind != kCV_FixedString || record->value.fixed.maxLength == length))
            return 0;
        champvar converted;
        if (!copycv_adjustetype_uninitialized(record->value, converted, kind, length, 0))
            BuildEmptyCV(kind, length, converted);
        champvar old;
        copy2cv(record->value, old);
        variable->ReplaceValue(&converted, true, nullptr, nullptr);
        DisposeCV(old);
        return 0;
    }
    champvar empty;
    BuildEmptyCV(kind, length, empty);
    if (_AddVariable(name, at, empty, nullptr, nullptr, true) == nullptr) {
        DisposeCV(empty);
        return -3;
    }
    return 0;
}

VZqAttributedValue* VZqVariables::GetVariableAttributedValue(const qov::VCollator* collator, const uint8_t* name)
{
    size_t at = 0;
    VZqVariable* variable = _Find(collator, name, at);
    return variable != nullptr ? variable->GetAttributedValue() : nullptr;
}

void VZqVariables::GetVariableNames(std::vector<qov::VString>& names) const
{
    for (const VZqVariable* variable : fVariables)
        names.push_back(variable->GetName());
}

void VZqVariables::RemoveVariablesWithPrefix(const qov::VCollator* collator, const qov::VString& prefix)
{
    std::vector<VZqVariable*> kept;
    for (VZqVariable* variable : fVariables) {
        const qov::VString& name = variable->GetName();
        bool matches;
        if (collator != nullptr)
            matches = collator->BeginsWithString(name.GetCPointer(), name.GetLength(), prefix.GetCPointer(),
                                                 prefix.GetLength(), false);
        else
            matches = name.View().substr(0, size_t(prefix.GetLength())) == prefix.View();
        if (matches && variable->GetNameOffset() < 0) {
            delete variable;
        } else {
            kept.push_back(variable);
        }
    }
    fVariables.swap(kept);
}

bool VZqVariables::IsDifferentCV(const champvar& a, const champvar& b)
{
    if (a.typ != b.typ)
        return true;
    switch (a.typ) {
        case kCV_ShortString: return pstrcmp(a.str, b.str) != 0;
        case kCV_FixedString: return pstrcmp(a.fixed.str, b.fixed.str) != 0;
        case kCV_Real: return std::isnan(a.real) || std::isnan(b.real) || a.real != b.real;
        case kCV_Date:
            return a.date.day != b.date.day || a.date.month != b.date.month || a.date.year != b.date.year;
        case kCV_Boolean: return a.boolean != b.boolean;
        case kCV_LongInt: return a.longint != b.longint;
        case kCV_Time: return a.time != b.time;
        case kCV_Long8: return a.long8 != b.long8;
        default: return true;
    }
}
