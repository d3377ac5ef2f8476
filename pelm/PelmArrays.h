// The legacy toolbox's arrays of texts, longs and words: 1-based, growing by appends.
#pragma once

#include <cstdint>
#include <vector>

#include "pelm/PelmValues.h"

namespace pelm {

template <class T>
class VArrayOf : public VValue {
public:
    VValue* Clone() const override { return new VArrayOf(*this); }
    int32_t GetValueKind() const override { return VK_ARRAY; }
    int32_t GetCount() const { return int32_t(fItems.size()); }
    // Element 1 to the count; null outside.
    const T* GetNth(int32_t inIndex) const
    {
        return inIndex >= 1 && inIndex <= GetCount() ? &fItems[size_t(inIndex - 1)] : nullptr;
    }
    void Append(const T& inItem) { fItems.push_back(inItem); }
    void Clear() { fItems.clear(); }

private:
    std::vector<T> fItems;
};

class VArrayString : public VArrayOf<VString> {};
class VArrayLong : public VArrayOf<int32_t> {};
class VArrayWord : public VArrayOf<int16_t> {};

}  // namespace pelm
