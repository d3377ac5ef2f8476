// The literal text cache.
#include "language/interpreter/VZqTokenStringMap.h"

#include <cstring>
#include <new>

#include "language/interpreter/VZqVariables.h"
#include "language/syntax/Formula.h"

namespace {
bool TokenStringMapSame(const uint8_t* a, const uint8_t* b)
{
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}
}  // namespace

size_t VZqTokenStringMap::Hash::operator()(uint32_t offset) const
{
    return VZqVariables::ComputeConstStringPtrHash(fMap->_At(offset));
}

size_t VZqTokenStringMap::Hash::operator()(const uint8_t* tokenString) const
{
    return VZqVariables::ComputeConstStringPtrHash(tokenString);
}

bool VZqTokenStringMap::Equal::operator()(uint32_t a, uint32_t b) const
{
    return TokenStringMapSame(fMap->_At(a), fMap->_At(b));
}

bool VZqTokenStringMap::Equal::operator()(const uint8_t* a, uint32_t b) const
{
    return TokenStringMapSame(a, fMap->_At(b));
}

bool VZqTokenStringMap::Equal::operator()(uint32_t a, const uint8_t* b) const
{
    return TokenStringMapSame(fMap->_At(a), b);
}

VZqTokenStringMap::VZqTokenStringMap() : fIndex(10, Hash{this}, Equal{this}) {}

VZqTokenStringMap::~VZqTokenStringMap() = default;

const qov::VString& VZqTokenStringMap::GetString(const uint8_t* tokenString)
{
    static const qov::VString sEmpty;
    const auto found = fIndex.find(tokenString);
    if (found != fIndex.end())
        return fStrings[found->second];
    const size_t size = size_t(tokenString[0]) + 1;
    try {
        if (fUsed + size > fPool.size())
            fPool.resize(fPool.size() + kPoolGrowth);
        fStrings.emplace_back();
        TokenStringToVString(tokenString, fStrings.back());
        std::memcpy(fPool.data() + fUsed, tokenString, size);
        try {
            fIndex.emplace(uint32_t(fUsed), fStrings.size() - 1);
        } catch (...) {
            fStrings.pop_back();
            throw;
        }
        fUsed += size;
    } catch (const std::bad_alloc&) {
        return sEmpty;
    }
    return fStrings.back();
}
