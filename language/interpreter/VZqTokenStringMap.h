// The literal text cache of a language context: token strings converted to toolbox strings once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

// The evaluator meets the same text literals again and again; converting their token strings each
// time would dominate loops over string constants. Each distinct token string is converted once;
// later lookups hand back the same string, whose buffer the caller may share.
//
// The raw token strings are kept back to back in a pool that grows by 8,192 bytes and is never
// shrunk. The index holds offsets into the pool rather than addresses, so growing the pool moves
// nothing the index relies on.
class VZqTokenStringMap : public qov::VObject {
public:
    VZqTokenStringMap();
    ~VZqTokenStringMap() override;
    VZqTokenStringMap(const VZqTokenStringMap&) = delete;
    VZqTokenStringMap& operator=(const VZqTokenStringMap&) = delete;

    // The string of a token string (a length byte, then the bytes). When the cache cannot grow,
    // the shared empty string comes back and nothing is cached. The reference stays valid until
    // the next call.
    const qov::VString& GetString(const uint8_t* tokenString);

    size_t CountStrings() const { return fStrings.size(); }
    size_t GetPoolSize() const { return fUsed; }
    size_t GetPoolCapacity() const { return fPool.size(); }

    static constexpr size_t kPoolGrowth = 8192;

private:
    // Keys are pool offsets; lookups may also pass a token string that is not pooled yet.
    struct Hash {
        using is_transparent = void;
        const VZqTokenStringMap* fMap;
        size_t operator()(uint32_t offset) const;
        size_t operator()(const uint8_t* tokenString) const;
    };
    struct Equal {
        using is_transparent = void;
        const VZqTokenStringMap* fMap;
        bool operator()(uint32_t a, uint32_t b) const;
        bool operator()(const uint8_t* a, uint32_t b) const;
        bool operator()(uint32_t a, const uint8_t* b) const;
    };
    const uint8_t* _At(uint32_t offset) const { return fPool.data() + offset; }

    std::vector<uint8_t> fPool;  // its size is the capacity
    size_t fUsed = 0;
    std::vector<qov::VString> fStrings;
    std::unordered_map<uint32_t, size_t, Hash, Equal> fIndex;
};
