// Typed bag keys: a key name with the value type it reads and writes, with or without a default.
#pragma once

#include <type_traits>
#include <vector>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VValueSingle.h"

namespace qov {

namespace BagKeyDetail {

// Reads a stored value as T (a number, an enumeration, bool, or a value class such as VString).
template <class T>
void ReadAs(const VValueSingle& inValue, T& outValue)
{
    if constexpr (std::is_same_v<T, bool>)
        outValue = inValue.GetBoolean();
    else if constexpr (std::is_enum_v<T>)
        outValue = static_cast<T>(inValue.GetLong8());
    else if constexpr (std::is_floating_point_v<T>)
        outValue = static_cast<T>(inValue.GetReal());
    else if constexpr (std::is_integral_v<T>)
        outValue = static_cast<T>(inValue.GetLong8());
    else
        outValue.FromValue(inValue);
}

// Makes the stored value of class VT from a T.
template <class T, class VT>
void WriteAs(const T& inValue, VT& outValue)
{
    if constexpr (std::is_same_v<T, bool>)
        outValue.FromBoolean(inValue);
    else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>)
        outValue.FromLong8(static_cast<sLONG8>(inValue));
    else if constexpr (std::is_floating_point_v<T>)
        outValue.FromReal(static_cast<Real>(inValue));
    else
        outValue.FromValue(inValue);
}

template <class T>
bool Equal(const T& a, const T& b)
{
    if constexpr (std::is_base_of_v<VValueSingle, T>) {
        if constexpr (std::is_same_v<T, VString>)
            return a.EqualToStringRaw(b);   // a default differs from a value that only differs by case
        else
            return a.EqualToSameKind(b, true);
    } else {
        return a == b;
    }
}

// Reads a bag's attribute as T; false, leaving outValue untouched, when there is none (or no bag).
template <class T>
bool ReadAttribute(const VValueBag* inBag, const StPackedDictionaryKey& inKey, T& outValue)
{
    const VValueSingle* value = inBag ? inBag->GetAttribute(inKey) : nullptr;
    if (value == nullptr)
        return false;
    ReadAs(*value, outValue);
    return true;
}

// Stores a T as the value class VT in a bag's attribute.
template <class T, class VT>
void WriteAttribute(VValueBag& ioBag, const StPackedDictionaryKey& inKey, const T& inValue)
{
    VT value;
    WriteAs(inValue, value);
    ioBag.SetAttribute(inKey, value);
}

}  // namespace BagKeyDetail

// An attribute key that reads as T, stored as the value class VT, with no default: Get tells whether
// the attribute was there and leaves the target untouched when not; Set always stores.
template <class T, class VT>
class StBagKeyNoDefault : public StPackedDictionaryKey {
public:
    explicit StBagKeyNoDefault(const char* inName) : StPackedDictionaryKey(inName) {}

    bool Get(const VValueBag* inBag, T& outValue) const { return BagKeyDetail::ReadAttribute(inBag, *this, outValue); }
    bool Get(const VValueBag& inBag, T& outValue) const { return Get(&inBag, outValue); }

    void Set(VValueBag* ioBag, const T& inValue) const
    {
        if (ioBag != nullptr)
            BagKeyDetail::WriteAttribute<T, VT>(*ioBag, *this, inValue);
    }
    void Set(VValueBag& ioBag, const T& inValue) const { Set(&ioBag, inValue); }
};

// An attribute key that reads as T, stored as the value class VT, with a default. Reading a bag
// without the attribute (or no bag) gives the default; setting the default removes the attribute,
// so that bags store only what differs from the defaults. The optional path names the nested
// elements ("com.zq/web/configuration") under which preference stores keep the attribute.
template <class T, class VT>
class StBagKeyWithDefault : public StPackedDictionaryKey {
public:
    StBagKeyWithDefault(const char* inName, const T& inDefault) : StPackedDictionaryKey(inName), fDefault(inDefault) {}
    StBagKeyWithDefault(const char* inName, const char* inPath, const T& inDefault)
        : StPackedDictionaryKey(inName), fDefault(inDefault)
    {
        _SplitPath(inPath);
    }

    const T& GetDefault() const { return fDefault; }
    const StPackedDictionaryKey& GetKey() const { return *this; }
    // The components of the path, pointing into the path text given at construction.
    const std::vector<StPackedDictionaryKey>& GetPath() const { return fPath; }

    T Get(const VValueBag* inBag) const
    {
        T result = fDefault;
        Get(inBag, result);
        return result;
    }
    T Get(const VValueBag& inBag) const { return Get(&inBag); }
    // Fills outValue with the attribute, or the default; answers whether the attribute was there.
    bool Get(const VValueBag* inBag, T& outValue) const
    {
        if (BagKeyDetail::ReadAttribute(inBag, *this, outValue))
            return true;
        outValue = fDefault;
        return false;
    }
    bool Get(const VValueBag& inBag, T& outValue) const { return Get(&inBag, outValue); }

    void Set(VValueBag* ioBag, const T& inValue) const
    {
        if (ioBag == nullptr)
            return;
        if (BagKeyDetail::Equal(inValue, fDefault)) {
            ioBag->RemoveAttribute(*this);
            return;
        }
        BagKeyDetail::WriteAttribute<T, VT>(*ioBag, *this, inValue);
    }
    void Set(VValueBag& ioBag, const T& inValue) const { Set(&ioBag, inValue); }

private:
    void _SplitPath(const char* inPath)
    {
        if (inPath == nullptr)
            return;
        const char* start = inPath;
        for (const char* p = inPath;; ++p) {
            if (*p == '/' || *p == 0) {
                // Components point into the caller's text, which is a literal that lives as long as the key.
                fPath.emplace_back(start, size_t(p - start));
                if (*p == 0)
                    break;
                start = p + 1;
            }
        }
    }

    std::vector<StPackedDictionaryKey> fPath;
    T fDefault;
};

}  // namespace qov
