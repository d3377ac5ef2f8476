// The collection member functions the language knows: name, prototype line and implementation name.
#pragma once

#include <cstdint>

#include "language/interpreter/VLegacyLanguage.h"

struct ZqCollectionMemberDeclaration {
    const char* name;  // matched exactly, case significant
    const char* prototype;
    const char* implementation;
};

constexpr int32_t kZqCollectionMemberCount = 38;
extern const ZqCollectionMemberDeclaration kZqCollectionMembers[kZqCollectionMemberCount];

// The collection commands register their member implementations by implementation name, before
// the language object starts.
void ZqRegisterArrayMemberImplementation(const char* implementation, ZqArrayMemberProc proc);
ZqArrayMemberProc ZqFindArrayMemberImplementation(const char* implementation);

// Registers every member function of the table whose implementation is registered and whose name
// the language does not know yet.
void DeclareCollectionMemberVocabulary(VLegacyLanguage& language);
