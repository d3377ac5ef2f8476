// Arrays of values of one kind: booleans, words, longs, 64-bit longs, reals and texts.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VValueSingle.h"

namespace qov {

// Array kinds: the element's kind plus this offset. Not part of any stored bag form.
constexpr uWORD kVK_ARRAY_OFFSET = 100;

// An array of values of one kind, positions 1-based. As a single value it reads as its element
// count; arrays of one kind compare element by element.
class VArrayValue : public VValueSingle {
public:
    virtual ValueKind GetElementValueKind() const = 0;
    virtual VIndex GetCount() const = 0;
    // Grows with neutral elements (0, false, empty text) or cuts at the end.
    virtual void SetCount(VIndex inCount) = 0;
    // Removes inCount elements from inPosition (clipped to the array).
    virtual void Delete(VIndex inPosition, VIndex inCount = 1) = 0;
    void Clear() { SetCount(0); }

    // The element at a position as a value of its kind; false out of range.
    virtual bool GetNthValue(VIndex inPosition, VValueSingle& outValue) const = 0;
    // Converts the value to the element type and appends it.
    virtual void AppendValue(const VValueSingle& inValue) = 0;

    sLONG GetLong() const override { return GetCount(); }
    sLONG8 GetLong8() const override { return GetCount(); }
    Real GetReal() const override { return GetCount(); }
};

template <class ELEM, class VALUE>
class VArrayOf : public VArrayValue {
public:
    using element_type = ELEM;

    VArrayOf() = default;
    VArrayOf(std::initializer_list<ELEM> inElements) : fElements(inElements) {}

    ValueKind GetValueKind() const override { return ValueKind(kVK_ARRAY_OFFSET + VALUE().GetValueKind()); }
    ValueKind GetElementValueKind() const override { return VALUE().GetValueKind(); }

    VIndex GetCount() const override { return VIndex(fElements.size()); }
    void SetCount(VIndex inCount) override { fElements.resize(size_t(inCount < 0 ? 0 : inCount)); _SetNullFlag(false); }
    void Delete(VIndex inPosition, VIndex inCount = 1) override
    {
        if (inPosition < 1 || inCount <= 0 || size_t(inPosition) > fElements.size())
            return;
        size_t last = std::min(fElements.size(), size_t(inPosition - 1) + size_t(inCount));
        fElements.erase(fElements.begin() + (inPosition - 1), fElements.begin() + std::ptrdiff_t(last));
    }

    // 1-based; a neutral element out of range.
    ELEM Get(VIndex inPosition) const
    {
        return (inPosition >= 1 && size_t(inPosition) <= fElements.size()) ? fElements[size_t(inPosition - 1)] : ELEM();
    }
    // Sets an element, growing the array when the position is past its end; false for positions below 1.
    bool Set(VIndex inPosition, const ELEM& inElement)
    {
        if (inPosition < 1)
            return false;
        if (size_t(inPosition) > fElements.size())
            fElements.resize(size_t(inPosition));
        fElements[size_t(inPosition - 1)] = inElement;
        return true;
    }
    VIndex Append(const ELEM& inElement)
    {
        fElements.push_back(inElement);
        _SetNullFlag(false);
        return VIndex(fElements.size());
    }
    // Inserts before a position (clipped to 1 .. count + 1).
    void Insert(VIndex inPosition, const ELEM& inElement)
    {
        size_t at = size_t(std::clamp<VIndex>(inPosition, 1, GetCount() + 1) - 1);
        fElements.insert(fElements.begin() + std::ptrdiff_t(at), inElement);
    }
    // 1-based position of the first element equal to inElement at or after inStart; 0 when absent.
    VIndex Find(const ELEM& inElement, VIndex inStart = 1) const
    {
        for (size_t i = size_t(std::max<VIndex>(inStart, 1) - 1); i < fElements.size(); ++i)
            if (_Equal(fElements[i], inElement))
                return VIndex(i + 1);
        return 0;
    }
    const std::vector<ELEM>& GetElements() const { return fElements; }

    bool GetNthValue(VIndex inPosition, VValueSingle& outValue) const override
    {
        if (inPosition < 1 || size_t(inPosition) > fElements.size())
            return false;
        outValue.FromValue(_ToValue(fElements[size_t(inPosition - 1)]));
        return true;
    }
    void AppendValue(const VValueSingle& inValue) override
    {
        VALUE value;
        value.FromValue(inValue);
        Append(_FromValue(value));
    }

    void FromValue(const VValueSingle& inValue) override
    {
        if (&inValue == this)
            return;
        if (const auto* other = dynamic_cast<const VArrayValue*>(&inValue)) {
            std::vector<ELEM> elements;
            elements.reserve(size_t(other->GetCount()));
            VALUE value;
            for (VIndex i = 1; i <= other->GetCount(); ++i) {
                other->GetNthValue(i, value);
                elements.push_back(_FromValue(value));
            }
            fElements.swap(elements);
            _SetNullFlag(other->IsNull());
            return;
        }
        SetNull(true);
    }

    CompareResult CompareToSameKind(const VValueSingle& inValue, bool inDiacritical = false) const override
    {
        const VArrayOf& other = static_cast<const VArrayOf&>(inValue);
        size_t n = std::min(fElements.size(), other.fElements.size());
        for (size_t i = 0; i < n; ++i) {
            CompareResult r = _ToValue(fElements[i]).CompareToSameKind(_ToValue(other.fElements[i]), inDiacritical);
            if (r != CR_EQUAL)
                return r;
        }
        return fElements.size() < other.fElements.size() ? CR_SMALLER
                                                         : (fElements.size() > other.fElements.size() ? CR_BIGGER : CR_EQUAL);
    }

    // Stream form: 32-bit count, then each element in its value's stream form.
    VError WriteToStream(VStream* ioStream, sLONG inParam = 0) const override;
    VError ReadFromStream(VStream* ioStream, sLONG inParam = 0) override;

protected:
    void DoClear() override { fElements.clear(); }

    static VALUE _ToValue(const ELEM& inElement)
    {
        if constexpr (std::is_same_v<ELEM, VString>)
            return inElement;
        else
            return VALUE(inElement);
    }
    static ELEM _FromValue(const VALUE& inValue)
    {
        if constexpr (std::is_same_v<ELEM, VString>)
            return inValue;
        else
            return inValue.Get();
    }
    static bool _Equal(const ELEM& a, const ELEM& b)
    {
        if constexpr (std::is_same_v<ELEM, VString>)
            return a.EqualToString(b, true);
        else
            return a == b;
    }

    std::vector<ELEM> fElements;
};

extern template class VArrayOf<bool, VBoolean>;
extern template class VArrayOf<sWORD, VWord>;
extern template class VArrayOf<sLONG, VLong>;
extern template class VArrayOf<sLONG8, VLong8>;
extern template class VArrayOf<Real, VReal>;
extern template class VArrayOf<VString, VString>;

class VArrayBoolean : public VArrayOf<bool, VBoolean> {
public:
    using VArrayOf::VArrayOf;
    VArrayBoolean* Clone() const override { return new VArrayBoolean(*this); }
    bool GetBoolean(VIndex inPosition) const { return Get(inPosition); }
    VIndex AppendBoolean(bool inValue) { return Append(inValue); }
};

class VArrayWord : public VArrayOf<sWORD, VWord> {
public:
    using VArrayOf::VArrayOf;
    VArrayWord* Clone() const override { return new VArrayWord(*this); }
    sWORD GetWord(VIndex inPosition) const { return Get(inPosition); }
    VIndex AppendWord(sWORD inValue) { return Append(inValue); }
};

class VArrayLong : public VArrayOf<sLONG, VLong> {
public:
    using VArrayOf::VArrayOf;
    VArrayLong* Clone() const override { return new VArrayLong(*this); }
    using VArrayOf::GetLong;
    sLONG GetLong(VIndex inPosition) const { return Get(inPosition); }
    VIndex AppendLong(sLONG inValue) { return Append(inValue); }
};

class VArrayLong8 : public VArrayOf<sLONG8, VLong8> {
public:
    using VArrayOf::VArrayOf;
    VArrayLong8* Clone() const override { return new VArrayLong8(*this); }
    using VArrayOf::GetLong8;
    sLONG8 GetLong8(VIndex inPosition) const { return Get(inPosition); }
    VIndex AppendLong8(sLONG8 inValue) { return Append(inValue); }
};

class VArrayReal : public VArrayOf<Real, VReal> {
public:
    using VArrayOf::VArrayOf;
    VArrayReal* Clone() const override { return new VArrayReal(*this); }
    using VArrayOf::GetReal;
    Real GetReal(VIndex inPosition) const { return Get(inPosition); }
    VIndex AppendReal(Real inValue) { return Append(inValue); }
};

class VArrayString : public VArrayOf<VString, VString> {
public:
    using VArrayOf::VArrayOf;
    VArrayString* Clone() const override { return new VArrayString(*this); }
    using VArrayOf::GetString;
    void GetString(VString& outString, VIndex inPosition) const { outString = Get(inPosition); }
    VString GetVString(VIndex inPosition) const { return Get(inPosition); }
    VIndex AppendString(const VString& inValue) { return Append(inValue); }
};

}  // namespace qov
