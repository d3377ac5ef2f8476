// What the tokeniser and detokeniser ask of the language object: commands and keywords by name.
#pragma once

#include <cstdint>

#include "platform/fundo/strings/VString.h"

// The language object answers these; the tokeniser only needs names, numbers and the mode.
class IZqLanguageVocabulary {
public:
    virtual ~IZqLanguageVocabulary() = default;
    // The command number of a name, 0 when none.
    virtual int16_t FindCommandByName(const qov::VString& name) const = 0;
    // False (and an empty name) when the command has no name.
    virtual bool GetCommandName(int16_t number, qov::VString& name) const = 0;
    virtual int32_t GetCommandCount() const = 0;
    // True and the keyword's token kind when the text is a keyword; code is left alone otherwise.
    virtual bool FindKeyword(const qov::VString& text, uint8_t* code) const = 0;
    virtual bool GetKeyword(uint8_t code, qov::VString& text) const = 0;
    // English mode: literals and numbers are read and written in their fixed English forms.
    virtual bool IsEnglish() const = 0;
};

// The process-wide vocabulary (not owned) that tokenisers use when none is given; null when the
// language object is not set up yet.
void SetZqLanguageVocabulary(IZqLanguageVocabulary* vocabulary);
IZqLanguageVocabulary* GetZqLanguageVocabulary();

// Decides which commands and project methods a parse may use (restricted contexts).
class ACommandEnabler {
public:
    virtual ~ACommandEnabler() = default;
    virtual bool IsCmdEnabled(int16_t command) const = 0;
    virtual bool IsMethodEnabled(const qov::VString& name) const = 0;
};
