// Variable tables: the variables of one scope by name, with their stamps and attributes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/values/LanguageValue.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VCollator;
}
class VZqVariables;

// The value record of a variable: its attribute flags, its modification stamp and its value.
struct VZqAttributedValue {
    static constexpr uint16_t kDimmed = 0x8000;
    static constexpr uint16_t kKindFixed = 0x4000;
    uint16_t flags = 0;
    uint32_t stamp = 1;
    champvar value;
};

// A real or long integer stored into a variable that holds the same kind, as SetAttributedValue
// stores it (the stamp moves when the value differs; NaN always differs), inline for the loops that
// update counters and sums. False, with nothing done, for any other pair of kinds.
inline bool StoreSameKindNumber(VZqAttributedValue* record, const champvar& value)
{
    champvar& stored = record->value;
    if (stored.typ != value.typ)
        return false;
    bool changed;
    if (value.typ == kCV_Real) {
        changed = !(stored.real == value.real);
        stored.real = value.real;
    } else if (value.typ == kCV_LongInt) {
        changed = stored.longint != value.longint;
        stored.longint = value.longint;
    } else {
        return false;
    }
    if (changed)
        ++record->stamp;
    return true;
}

class VZqVariable : public qov::VObject {
public:
    VZqVariable(VZqVariables* owner, const qov::VString& name, int32_t nameOffset);
    ~VZqVariable() override;

    const qov::VString& GetName() const { return fName; }
    int32_t GetNameOffset() const { return fNameOffset; }
    VZqAttributedValue* GetAttributedValue() { return &fRecord; }
    // Stores a value (moved in) or, without one, only touches the variable. A given stamp wins;
    // otherwise the stamp counts a touch or a changed value.
    bool ReplaceValue(champvar* value, bool touch, const uint8_t* dimmed, const uint32_t* stamp);

private:
    VZqVariables* fOwner;
    qov::VString fName;
    int32_t fNameOffset;
    VZqAttributedValue fRecord;
};

class VZqVariables : public qov::VObject, public qov::IRefCountable {
public:
    explicit VZqVariables(bool unicode);
    ~VZqVariables() override;
    // Frees every variable: the table is as a new one of the same Unicode mode.
    void Clear();

    bool IsUnicode() const { return fUnicode; }

    // Names are token strings (a length byte, then the bytes). A null collator compares exactly.
    bool GetValue(const qov::VCollator* collator, const uint8_t* name, champvar* value, bool* kindFixed = nullptr,
                  bool* dimmed = nullptr, uint32_t* stamp = nullptr);
    // Options: those of DataSourceSetValue, plus 0x01 to count a touch even for an equal value.
    // 0, -1 (no value and no variable), -2 (kinds not compatible) or -3 (memory).
    int16_t SetValue(const qov::VCollator* collator, const uint8_t* name, champvar* value, uint32_t options,
                     const uint8_t* dimmed = nullptr, const uint32_t* stamp = nullptr);
    // SetValue for a variable of this table already found.
    int16_t SetAttributedValue(VZqAttributedValue* record, champvar* value, uint32_t options,
                               const uint8_t* dimmed = nullptr, const uint32_t* stamp = nullptr);
    // The variable of exactly that spelling, without the collator; none when the index has no such
    // name (the collator may still find one spelled otherwise).
    VZqAttributedValue* FindIndexed(const uint8_t* name);
    // The table takes over the value's storage; none only touches (or creates undefined). 0 or -3.
    int16_t ReplaceValue(const qov::VCollator* collator, const uint8_t* name, champvar* value,
                         const uint8_t* dimmed = nullptr, const uint32_t* stamp = nullptr);
    // 0, -5 (kind refused by the table) or -3.
    int16_t DefineVariable(const qov::VCollator* collator, const uint8_t* name, uint8_t kind, int16_t length);
    VZqAttributedValue* GetVariableAttributedValue(const qov::VCollator* collator, const uint8_t* name);
    void GetVariableNames(std::vector<qov::VString>& names) const;
    void RemoveVariablesWithPrefix(const qov::VCollator* collator, const qov::VString& prefix);

    static bool IsDifferentCV(const champvar& a, const champvar& b);
    // The hash of a raw name for the name index.
    static uint32_t ComputeConstStringPtrHash(const uint8_t* name);

    const std::vector<uint8_t>& GetNamePool() const { return fNamePool; }

private:
    // The name index: open addressing over a power-of-two table of (hash, variable); the names
    // themselves are read from the name pool. Indexed variables are never removed.
    struct IndexSlot {
        uint32_t hash = 0;
        VZqVariable* variable = nullptr;
    };
    VZqVariable* _IndexFind(const uint8_t* name) const;
    void _IndexInsert(VZqVariable* variable, uint32_t hash);
    VZqVariable* _Find(const qov::VCollator* collator, const uint8_t* name, size_t& insertAt);
    VZqVariable* _AddVariable(const uint8_t* name, size_t insertAt, champvar& value, const uint8_t* dimmed,
                              const uint32_t* stamp, bool kindFixed);
    bool _ConformToUnicode(champvar& value, bool& converted) const;

    std::vector<IndexSlot> fIndex;
    size_t fIndexCount = 0;
    std::vector<VZqVariable*> fVariables;  // sorted by name under the collator; owned
    bool fUnicode;
    std::vector<uint8_t> fNamePool;
};
