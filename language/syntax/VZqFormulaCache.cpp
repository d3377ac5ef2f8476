// The formula cache: least recently used entries go first.
#include "language/syntax/VZqFormulaCache.h"

#include "platform/fundo/strings/VString.h"

VZqFormulaCache::VZqFormulaCache(VZqDatabase* database, int32_t limit, uint8_t virtualStructureMode,
                                 IZqFormulaTokenizer* tokenizer)
    : fDatabase(database), fLimit(limit), fVirtualStructureMode(virtualStructureMode), fTokenizer(tokenizer)
{
}

VZqFormulaCache::~VZqFormulaCache()
{
    _Clear();
}

std::u16string VZqFormulaCache::_MakeKey(VDBZqTableProxy* table, const qov::VString& text, bool restricted) const
{
    // Keys are compared unit by unit: two texts that differ in any way are two entries.
    std::u16string key(text.View());
    if (table != nullptr && fTokenizer != nullptr) {
        qov::VString name;
        fTokenizer->GetTableName(table, name);
        key += u'\r';
        key += name.View();
    }
    if (restricted)
        key += u"\r*";
    return key;
}

void VZqFormulaCache::_Clear()
{
    // Formulas still held by callers live on until they release them.
    fEntries.clear();
    fRecency.clear();
}

qov::VRefPtr<VZqCachedFormula> VZqFormulaCache::GetFormula(VDBZqTableProxy* table, const qov::VString& text,
                                                           bool restricted)
{
    if (fLimit <= 0 || fTokenizer == nullptr)
        return nullptr;
    const std::u16string key = _MakeKey(table, text, restricted);
    auto found = fEntries.find(key);
    if (found != fEntries.end()) {
        fRecency.splice(fRecency.begin(), fRecency, found->second.place);
        return found->second.formula;
    }
    calcrec formula = fTokenizer->Tokenize(fDatabase, table, text, restricted, fVirtualStructureMode);
    if (formula == nullptr)
        return nullptr;
    qov::VRefPtr<VZqCachedFormula> cached(new VZqCachedFormula(formula), qov::VRefPtr<VZqCachedFormula>::AdoptTag{});
    while (int32_t(fEntries.size()) >= fLimit && !fRecency.empty()) {
        fEntries.erase(fRecency.back());
        fRecency.pop_back();
    }
    fRecency.push_front(key);
    fEntries.emplace(key, Entry{cached, fRecency.begin()});
    return cached;
}

void VZqFormulaCache::Resize(int32_t limit)
{
    if (limit == fLimit)
        return;
    _Clear();
    fLimit = limit;
}

bool VZqFormulaCache::Contains(VDBZqTableProxy* table, const qov::VString& text, bool restricted) const
{
    return fEntries.count(_MakeKey(table, text, restricted)) != 0;
}
