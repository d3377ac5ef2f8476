// The formulas of recently tokenised expression texts, kept per language context.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

#include "language/syntax/Formula.h"
#include "platform/fundo/base/VObject.h"

namespace qov {
class VString;
}
class VZqDatabase;
class VDBZqTableProxy;

// A formula shared between the cache and the callers that evaluate it: the block is freed when
// the last holder releases it, so a formula dropped from the cache stays valid for a caller that
// is still evaluating it.
class VZqCachedFormula : public qov::VObject, public qov::IRefCountable {
public:
    explicit VZqCachedFormula(calcrec formula) : fFormula(formula) {}
    calcrec GetFormula() const { return fFormula; }

protected:
    ~VZqCachedFormula() override { DisposeFormula(fFormula); }

private:
    calcrec fFormula;
};

// How the cache tokenises an expression text (the parser of the cache's database) and names a
// table in its keys.
class IZqFormulaTokenizer {
public:
    virtual ~IZqFormulaTokenizer() = default;
    // A new formula (the cache owns it), or null when the text does not tokenise.
    virtual calcrec Tokenize(VZqDatabase* database, VDBZqTableProxy* table, const qov::VString& text, bool restricted,
                             uint8_t virtualStructureMode) = 0;
    virtual void GetTableName(VDBZqTableProxy* table, qov::VString& name) = 0;
};

class VZqFormulaCache : public qov::VObject {
public:
    // limit 0 turns the cache off. The tokenizer is not owned.
    VZqFormulaCache(VZqDatabase* database, int32_t limit, uint8_t virtualStructureMode, IZqFormulaTokenizer* tokenizer);
    ~VZqFormulaCache() override;

    // The formula for an expression text, held for the caller (release it when done); null when
    // the cache is off or the text does not tokenise.
    qov::VRefPtr<VZqCachedFormula> GetFormula(VDBZqTableProxy* table, const qov::VString& text, bool restricted);
    // A new limit; when it differs the cache is emptied first.
    void Resize(int32_t limit);

    int32_t GetLimit() const { return fLimit; }
    int32_t GetCount() const { return int32_t(fEntries.size()); }
    bool Contains(VDBZqTableProxy* table, const qov::VString& text, bool restricted) const;

private:
    struct Entry {
        qov::VRefPtr<VZqCachedFormula> formula;
        std::list<std::u16string>::iterator place;
    };

    std::u16string _MakeKey(VDBZqTableProxy* table, const qov::VString& text, bool restricted) const;
    void _Clear();

    VZqDatabase* fDatabase;
    int32_t fLimit;
    uint8_t fVirtualStructureMode;
    IZqFormulaTokenizer* fTokenizer;
    std::list<std::u16string> fRecency;  // most recently used first
    std::unordered_map<std::u16string, Entry> fEntries;
};
