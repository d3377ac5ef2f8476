// The keyword table and the operator spellings with their legacy copies.
#include "language/vocabulary/VZqKeywords.h"

#include <array>
#include <mutex>

#include "language/syntax/Formula.h"
#include "language/text/LegacyCodePage.h"

const VZqKeywordDefinition kZqKeywords[kZqKeywordCount] = {
    {si, "If"},          {sinon, "Else"},        {finsi, "End if"},          {tantque, "While"},
    {fintant, "End while"}, {caseof, "Case of"}, {deuxpoint, ":"},           {endcase, "End case"},
    {pour, "For"},       {finpour, "End for"},   {repeter, "Repeat"},        {jusqua, "Until"},
    {tokenForEach, "For each"}, {tokenEndForEach, "End for each"}, {tokenUse, "Use"}, {tokenEndUse, "End Use"},
};

namespace {

const char16_t* const kOperatorSpellingTexts[kZqOperatorSpellingCount] = {
    u";",  u"[",  u"]",  u"!",  u"\"", u"'",  u"(",  u")",  u"{",  u"}",  u"//", u"$",
    u"\u2022", u"\u00A7", u":=", u"+",  u"-",  u"*",  u"/",  u"^",  u"<",  u">",  u"=",  u"\u00B1",
    u"#",  u"&",  u"|",  u"<=", u">=", u"*+", u"*/", u"->", u"[[", u"]]", u"\\", u"%",
    u"?",  u"\u2018", u"<>", u"^|", u"~",  u">>", u"<<", u"?+", u"?-", u"??",
};

struct OperatorSpellingsStore {
    std::array<qov::VString, kZqOperatorSpellingCount> texts;
    std::array<std::array<uint8_t, 4>, kZqOperatorSpellingCount> legacy{};
    std::once_flag legacyOnce;
    bool legacyLoaded = false;
    OperatorSpellingsStore()
    {
        for (int32_t i = 0; i < kZqOperatorSpellingCount; ++i)
            texts[size_t(i)] = qov::VString(kOperatorSpellingTexts[i]);
    }
};

OperatorSpellingsStore& OperatorSpellingsGet()
{
    static OperatorSpellingsStore store;
    return store;
}

}  // namespace

namespace VZqOperatorSpellings {

const qov::VString& Get(int32_t position)
{
    static const qov::VString kEmpty;
    if (position < 1 || position > kZqOperatorSpellingCount)
        return kEmpty;
    return OperatorSpellingsGet().texts[size_t(position - 1)];
}

const uint8_t* GetLegacy(int32_t position)
{
    OperatorSpellingsStore& store = OperatorSpellingsGet();
    if (position < 1 || position > kZqOperatorSpellingCount || !store.legacyLoaded)
        return nullptr;
    return store.legacy[size_t(position - 1)].data();
}

void Load()
{
    OperatorSpellingsStore& store = OperatorSpellingsGet();
    std::call_once(store.legacyOnce, [&store] {
        for (int32_t i = 0; i < kZqOperatorSpellingCount; ++i) {
            const qov::VString& text = store.texts[size_t(i)];
            VStringToMacPString(text, store.legacy[size_t(i)].data(), 4);
        }
        store.legacyLoaded = true;
    });
}

}  // namespace VZqOperatorSpellings
