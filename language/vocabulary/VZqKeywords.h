// The fixed vocabularies of the language: the 16 control-structure keywords and the operator spellings.
#pragma once

#include <cstdint>

#include "platform/fundo/strings/VString.h"

// The keywords in list order (position 1 to 16): the token kind each stands for and its US
// English text. Localised texts come from string list 34, item n for position n.
struct VZqKeywordDefinition {
    uint8_t code;
    const char* english;
};
constexpr int32_t kZqKeywordCount = 16;
extern const VZqKeywordDefinition kZqKeywords[kZqKeywordCount];
constexpr int32_t kZqKeywordStringList = 34;

// The spellings of the operators and punctuation of tokenised code, positions 1 to 46 in the order
// plug-ins read them. Each also has a legacy copy: a length byte and at most three characters in
// the legacy Mac code page.
constexpr int32_t kZqOperatorSpellingCount = 46;
namespace VZqOperatorSpellings {
// The spelling at a position; empty outside 1 to 46.
const qov::VString& Get(int32_t position);
// The legacy length-prefixed copy at a position (4 bytes); null outside 1 to 46 or before Load.
const uint8_t* GetLegacy(int32_t position);
// Fills the legacy copies; idempotent.
void Load();
// Positions of a few spellings other parts look up by name.
enum : int32_t { kGlobGlob = 39 };
}  // namespace VZqOperatorSpellings
