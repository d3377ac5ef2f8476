// Tokenising expression texts for the formula cache, with the restricted (web) form.
#pragma once

#include "language/syntax/VZqFormulaCache.h"
#include "language/text/IZqLanguageVocabulary.h"

// Refuses every command; project methods stay governed by their web attribute.
class VZqNoCommandEnabler : public ACommandEnabler {
public:
    bool IsCmdEnabled(int16_t) const override { return false; }
    bool IsMethodEnabled(const qov::VString&) const override { return true; }
};

// Restricted texts come from outside (web requests): they are parsed with the restricted-methods
// flag and a command enabler. Without one set, no command may be called from such a text.
class VZqFormulaTokenizer : public IZqFormulaTokenizer {
public:
    // The enabler restricted texts are parsed with (not owned); null restores the default.
    void SetRestrictedEnabler(ACommandEnabler* enabler) { fRestrictedEnabler = enabler; }

    calcrec Tokenize(VZqDatabase* database, VDBZqTableProxy* table, const qov::VString& text, bool restricted,
                     uint8_t virtualStructureMode) override;
    void GetTableName(VDBZqTableProxy* table, qov::VString& name) override;

private:
    VZqNoCommandEnabler fNoCommands;
    ACommandEnabler* fRestrictedEnabler = nullptr;
};
