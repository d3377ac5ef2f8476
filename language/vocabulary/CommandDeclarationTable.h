// The command declaration tables: numbers, implementation names, flags and private prototypes.
#pragma once

#include <cstdint>

struct ZqOrdinaryDeclaration {
    int32_t number;
    const char* implementation;
    uint32_t flags;  // 2: thread safe
};

struct ZqPrivateDeclaration {
    int32_t number;
    const char* prototype;
    const char* implementation;
    uint32_t flags;
};

// In declaration order.
extern const ZqOrdinaryDeclaration kZqOrdinaryDeclarations[];
extern const int32_t kZqOrdinaryDeclarationCount;
// The first entry (1520) is declared at the end of the ordinary declarations; the others follow.
extern const ZqPrivateDeclaration kZqPrivateDeclarations[];
extern const int32_t kZqPrivateDeclarationCount;
