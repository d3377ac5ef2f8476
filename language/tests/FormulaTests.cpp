// Tests of tokenised formulas, the formula builder, the token iterator and the formula cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestValues.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "dbbinding/interface/VDBLanguageRoot.h"
#include "dbbinding/language/VDBLanguageContext_interpreted.h"
#include "dbbinding/language/VDBLanguageRoot_interpreted.h"
#include "language/syntax/Formula.h"
#include "language/syntax/RuntimeToken.h"
#include "language/syntax/VZqFormulaBuilder.h"
#include "language/syntax/VZqFormulaCache.h"
#include "language/syntax/VarDef.h"
#include "language/tests/LexTestSupport.h"
#include "language/text/LegacyCodePage.h"
#include "platform/carbon/Extended80.h"
#include "platform/carbon/LegacyHandles.h"

namespace {

std::vector<uint8_t> FormulaBytes(calcrec formula)
{
    return std::vector<uint8_t>(reinterpret_cast<uint8_t*>(*formula),
                                reinterpret_cast<uint8_t*>(*formula) + GetHandleSize(formula));
}

std::vector<champoper> Tokens(calcrec formula)
{
    std::vector<champoper> tokens;
    for (VZqTokenIterator it(formula); it.IsValid(); ++it)
        tokens.push_back(it.GetToken());
    return tokens;
}

std::string ConstantText(const champoper& token)
{
    return std::string(reinterpret_cast<const char*>(token.Bytes() + 5), token.At(4));
}

struct StFormula {
    calcrec f;
    explicit StFormula(calcrec formula) : f(formula) {}
    ~StFormula() { DisposeFormula(f); }
};

}  // namespace

TEST(Formula, EmptyFormulaLayout)
{
    StFormula empty(CreateFormula());
    ASSERT_NE(empty.f, nullptr);
    // Native byte order: the header words are written as the machine stores 16-bit numbers.
    std::vector<uint8_t> expected(24, 0);
    const uint16_t words[4] = {0x5645, 0x5253, 0x494F, 13};
    std::memcpy(expected.data() + 8, words, sizeof words);
    EXPECT_EQ(FormulaBytes(empty.f), expected);
    // On a little-endian machine these are the bytes 4556 5352 4f49 0d00.
    const uint16_t probe = 1;
    if (*reinterpret_cast<const uint8_t*>(&probe) == 1) {
        const uint8_t le[8] = {0x45, 0x56, 0x53, 0x52, 0x4f, 0x49, 0x0d, 0x00};
        EXPECT_EQ(std::memcmp(expected.data() + 8, le, 8), 0);
    }

    VZqFormulaBuilder builder;
    StFormula built(builder.Create());
    EXPECT_EQ(FormulaBytes(built.f), expected);

    champoper token;
    int16_t position = 0;
    getchamp(empty.f, &token, position);
    EXPECT_EQ(token.kind, plusrien);
    EXPECT_EQ(position, 0);
}

TEST(Formula, TokenSizes)
{
    VZqFormulaBuilder builder;
    vardef odd{1, {3, 'a', 'b', 'c'}, -1, -1};
    vardef even{0, {4, 'a', 'b', 'c', 'd'}, -1, -1};
    ASSERT_TRUE(builder.PutVariable(odd));
    EXPECT_EQ(builder.GetLength(), 3 + 3);
    ASSERT_TRUE(builder.PutVariable(even));
    EXPECT_EQ(builder.GetLength(), 6 + 4 + 4);

    builder.Clear();
    EXPECT_FALSE(builder.PutKeyword(fonction));
    EXPECT_EQ(builder.GetLength(), 0);
    EXPECT_TRUE(builder.PutKeyword(si));
    EXPECT_EQ(builder.GetLength(), 2);
    vardef badScope{7, {1, 'x'}, -1, -1};
    EXPECT_FALSE(builder.PutVariable(badScope));
    EXPECT_EQ(builder.GetLength(), 2);

    champoper invalid{};
    invalid.kind = constante;
    invalid.At(2) = 6;  // no constant of that sub-kind
    EXPECT_EQ(GetTokenSize(invalid), 0);
    EXPECT_FALSE(builder.Put(invalid));
    EXPECT_STREQ(tokenTypeName(51), "lastTokenConst");
    EXPECT_STREQ(tokenTypeName(45), "");
}

TEST(Formula, BuilderTokensAndIterator)
{
    VZqFormulaBuilder builder;
    vardef element{2, {1, 'g'}, 3, 4};
    ASSERT_TRUE(builder.PutVariable(element));
    StCV number;
    SetLong(*number, 42);
    ASSERT_TRUE(builder.PutConstant(*number));
    ASSERT_TRUE(builder.PutOperation(0));
    ASSERT_TRUE(builder.PutConstant(qov::VString("été")));
    ASSERT_TRUE(builder.PutField(2, 5));
    StCV picture;
    picture->typ = kCV_Picture;
    picture->picture = nullptr;
    EXPECT_FALSE(builder.PutConstant(*picture));
    StFormula formula(builder.Create());
    StFormula again(builder.Create());  // the builder keeps its tokens
    EXPECT_EQ(FormulaBytes(formula.f), FormulaBytes(again.f));

    const std::vector<champoper> tokens = Tokens(formula.f);
    ASSERT_EQ(tokens.size(), 11u);
    EXPECT_EQ(tokens[0].kind, globglobvar);
    EXPECT_EQ(tokens[1].kind, leftbracket);
    EXPECT_EQ(tokens[2].kind, constante);
    EXPECT_EQ(tokens[2].GetReal(), 3.0);
    EXPECT_EQ(tokens[4].kind, leftbracket);
    EXPECT_EQ(tokens[5].GetReal(), 4.0);
    EXPECT_EQ(tokens[7].At(2), 1);  // a long integer value becomes a real constant
    EXPECT_EQ(tokens[7].GetReal(), 42.0);
    EXPECT_EQ(tokens[9].At(2), 0);
    EXPECT_EQ(ConstantText(tokens[9]), "été");  // UTF-8
    EXPECT_EQ(tokens[10].kind, xcritere);
    EXPECT_EQ(tokens[10].GetWord(2), 5);
    EXPECT_EQ(tokens[10].GetWord(4), 2);

    // get2champ shows the stored 10-byte real.
    int16_t position = 0;
    const champoper* stored = nullptr;
    for (int i = 0; i < 8; ++i)
        get2champ(formula.f, stored, position);
    qov::extended80 x;
    std::memcpy(&x, stored->Bytes() + 4, sizeof x);
    EXPECT_EQ(x80tod(&x), 42.0);
}

TEST(Formula, MalformedStreamsEnd)
{
    StFormula formula(CreateFormula());
    // A stream of 6 bytes: an invalid kind, then an operator.
    const int16_t length = 6;
    std::memcpy(*formula.f + 2, &length, 2);
    (*formula.f)[16] = char(ordre);
    (*formula.f)[18] = char(operation);
    champoper token;
    int16_t position = 0;
    getchamp(formula.f, &token, position);
    EXPECT_EQ(token.kind, plusrien);
    EXPECT_EQ(position, 2);
    getchamp(formula.f, &token, position);
    EXPECT_EQ(token.kind, operation);
    getchamp(formula.f, &token, position);
    EXPECT_EQ(token.kind, plusrien);
    EXPECT_EQ(position, 6);
}

TEST(Formula, LegacyStringsBecomeSumsOfConstants)
{
    // 200 legacy bytes of "é" (0x8E) take two bytes each in UTF-8: two constants and a "+".
    champoper constant{};
    constant.kind = constante;
    constant.At(4) = 200;
    std::memset(constant.Bytes() + 5, 0x8E, 200);
    VZqFormulaBuilder builder;
    ASSERT_TRUE(builder.Put(constant));
    vardef name{1, {2, 0x8E, 'x'}, -1, -1};
    ASSERT_TRUE(builder.PutVariable(name));
    champoper plugin{};
    plugin.kind = externzq;
    const uint8_t coded[6] = {5, 2, 0x81, 0x82, 0x83, 0x84};
    std::memcpy(plugin.Bytes() + 2, coded, sizeof coded);
    ASSERT_TRUE(builder.Put(plugin));
    StFormula formula(builder.Create());

    ConvertAsciiFormulaToUnicode(formula.f);
    std::vector<champoper> tokens = Tokens(formula.f);
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].kind, constante);
    EXPECT_EQ(tokens[0].At(4), 254);  // 127 characters: no character is split
    qov::VString first, second;
    TokenStringToVString(tokens[0].Bytes() + 4, first);
    TokenStringToVString(tokens[2].Bytes() + 4, second);
    EXPECT_EQ(first.GetLength() + second.GetLength(), 200);
    EXPECT_EQ(tokens[1].kind, operation);
    EXPECT_EQ(tokens[1].At(2), 0);
    EXPECT_EQ(tokens[3].kind, variab);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tokens[3].Bytes() + 3), tokens[3].At(2)), "\xC3\xA9x");
    EXPECT_EQ(std::memcmp(tokens[4].Bytes() + 2, coded, sizeof coded), 0);  // coded references stay

    // Back to the legacy code page: each piece on its own.
    ConvertUnicodeFormulaToAscii(formula.f);
    tokens = Tokens(formula.f);
    ASSERT_EQ(tokens.size(), 5u);
    EXPECT_EQ(tokens[0].At(4) + tokens[2].At(4), 200);
    EXPECT_EQ(uint8_t(tokens[0].At(5)), 0x8E);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tokens[3].Bytes() + 3), tokens[3].At(2)), "\x8Ex");
}

TEST(Formula, OlderLayout)
{
    // Old layout: a field with a path of 7 entries (22 bytes), a variable in a fixed 8-byte room,
    // then a real constant.
    std::vector<uint8_t> stream(22 + 8 + 14, 0);
    stream[0] = xcritere;
    const int16_t field = 3, table = 1, path = 7;
    std::memcpy(&stream[2], &field, 2);
    std::memcpy(&stream[4], &table, 2);
    std::memcpy(&stream[6], &path, 2);
    stream[22] = variab;
    stream[24] = 2;
    stream[25] = 'v';
    stream[26] = 0x8E;
    stream[30] = constante;
    stream[32] = 1;
    const double two = 2.0;
    qov::extended80 x;
    dtox80(&two, &x);
    std::memcpy(&stream[34], &x, sizeof x);
    Handle old = nouvhandle(int32_t(16 + stream.size()), 0);
    const int16_t length = int16_t(stream.size());
    std::memcpy(*old + 2, &length, 2);
    std::memcpy(*old + 16, stream.data(), stream.size());

    StFormula converted(ConvertFormulaFrom55(old));
    effhandle(&old);
    const std::vector<champoper> tokens = Tokens(converted.f);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].GetWord(6), 5);
    EXPECT_EQ(tokens[1].kind, variab);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tokens[1].Bytes() + 3), tokens[1].At(2)), "v\xC3\xA9");
    EXPECT_EQ(tokens[2].GetReal(), 2.0);
}

TEST(Formula, UnicodeTokenListsAreRecognised)
{
    const uint16_t current[4] = {0x5645, 0x5253, 0x494F, 13};
    const uint16_t legacy[4] = {0x5645, 0x5253, 0x494F, 12};
    EXPECT_TRUE(IsCCZqUnicode(current, 10));
    EXPECT_FALSE(IsCCZqUnicode(legacy, 10));
    EXPECT_FALSE(IsCCZqUnicode(current, 8));
}

namespace {

// Tokenises a text as one string constant and counts the calls, standing in for the parser.
class CountingTokenizer : public IZqFormulaTokenizer {
public:
    calcrec Tokenize(VZqDatabase*, VDBZqTableProxy*, const qov::VString& text, bool, uint8_t) override
    {
        ++calls;
        if (text.IsEmpty())
            return nullptr;
        VZqFormulaBuilder builder;
        builder.PutConstant(text);
        return builder.Create();
    }
    void GetTableName(VDBZqTableProxy* table, qov::VString& name) override { name = table ? "[T]" : ""; }
    int calls = 0;
};

}  // namespace

TEST(FormulaCache, KeepsTheMostRecentlyUsed)
{
    CountingTokenizer tokenizer;
    VZqFormulaCache cache(nullptr, 2, 0, &tokenizer);
    const qov::VString a("A"), b("B"), c("C");
    EXPECT_TRUE(cache.GetFormula(nullptr, a, false));
    EXPECT_TRUE(cache.GetFormula(nullptr, b, false));
    EXPECT_TRUE(cache.GetFormula(nullptr, a, false));
    EXPECT_EQ(tokenizer.calls, 2);
    EXPECT_TRUE(cache.GetFormula(nullptr, c, false));
    EXPECT_TRUE(cache.Contains(nullptr, a, false));
    EXPECT_TRUE(cache.Contains(nullptr, c, false));
    EXPECT_FALSE(cache.Contains(nullptr, b, false));

    // Table and restriction make distinct entries; untokenisable texts are not cached.
    auto* table = reinterpret_cast<VDBZqTableProxy*>(0x10);
    cache.GetFormula(table, a, false);
    cache.GetFormula(nullptr, a, true);
    EXPECT_EQ(tokenizer.calls, 5);
    EXPECT_FALSE(cache.GetFormula(nullptr, qov::VString(), false));

    VZqFormulaCache off(nullptr, 0, 0, &tokenizer);
    const int before = tokenizer.calls;
    EXPECT_FALSE(off.GetFormula(nullptr, a, false));
    EXPECT_EQ(tokenizer.calls, before);
}

TEST(FormulaCache, DroppedFormulasLiveWhileHeld)
{
    CountingTokenizer tokenizer;
    VZqFormulaCache cache(nullptr, 1, 0, &tokenizer);
    qov::VRefPtr<VZqCachedFormula> held = cache.GetFormula(nullptr, qov::VString("held"), false);
    ASSERT_TRUE(held);
    cache.GetFormula(nullptr, qov::VString("other"), false);  // evicts "held"
    EXPECT_FALSE(cache.Contains(nullptr, qov::VString("held"), false));
    EXPECT_EQ(held->GetRefCount(), 1);  // only this caller holds it now
    std::vector<champoper> tokens = Tokens(held->GetFormula());
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(ConstantText(tokens[0]), "held");

    cache.Resize(5);  // a new limit empties the cache
    EXPECT_EQ(cache.GetCount(), 0);
    cache.Resize(5);
    EXPECT_EQ(cache.GetLimit(), 5);
}

// The language context tokenises expression texts through the real parser, once per text, as long
// as its root allows a cache.
TEST(FormulaCache, LanguageContextUsesTheParser)
{
    StLexTestVocabulary vocabulary;
    VDBLanguageRoot* root = new VDBLanguageRoot_interpreted(true);
    VDBLanguageContext* context = new VDBLanguageContext_interpreted(root);
    const qov::VString sum("a+1"), command("Abort");

    EXPECT_FALSE(context->GetCachedFormula(nullptr, sum, false));  // size 0: no cache
    root->SetFormulaCacheSize(2);
    qov::VRefPtr<VZqCachedFormula> first = context->GetCachedFormula(nullptr, sum, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(LexTestKinds(first->GetFormula()), "variab operation constante");
    EXPECT_EQ(context->GetCachedFormula(nullptr, sum, false).Get(), first.Get());

    // A text from outside may not call commands.
    qov::VRefPtr<VZqCachedFormula> open = context->GetCachedFormula(nullptr, command, false);
    ASSERT_TRUE(open);
    EXPECT_EQ(LexTestKinds(open->GetFormula()), "fonction");
    EXPECT_FALSE(context->GetCachedFormula(nullptr, command, true));

    // A new size empties the cache; a size of 0 drops it. Formulas still held stay readable.
    root->SetFormulaCacheSize(3);
    qov::VRefPtr<VZqCachedFormula> again = context->GetCachedFormula(nullptr, sum, false);
    ASSERT_TRUE(again);
    EXPECT_NE(again.Get(), first.Get());
    root->SetFormulaCacheSize(0);
    EXPECT_FALSE(context->GetCachedFormula(nullptr, sum, false));
    EXPECT_EQ(LexTestKinds(first->GetFormula()), "variab operation constante");
    EXPECT_EQ(LexTestKinds(again->GetFormula()), "variab operation constante");

    first = nullptr;
    again = nullptr;
    open = nullptr;
    context->Release();
    root->Release();
}

// Variables become kind 42 references that read back into the same definition; other tokens keep
// their payload.
TEST(RuntimeTokens, VariablesBecomeReferences)
{
    VZqFormulaBuilder builder;
    vardef local{};
    local.scope = 0;
    local.name[0] = 3;
    std::memcpy(local.name + 1, "abc", 3);
    local.first = -1;
    local.second = -1;
    builder.PutVariable(local);
    builder.PutOperation(3);
    builder.PutField(2, 5);
    builder.PutParameter(4);
    calcrec formula = builder.Create();
    std::vector<champoper> tokens;
    VZqTokenWalk walk(formula);
    for (champoper token; walk.Next(token);) {
        tokens.push_back(token);
    }
    DisposeFormula(formula);
    ASSERT_EQ(tokens.size(), 4u);

    // Without a definition: the token's name and scope, no indexes.
    champoper_runtime runtime;
    CopyChampOper(tokens[0], runtime, nullptr, 77);
    EXPECT_EQ(runtime.kind, tokenVariable);
    EXPECT_EQ(runtime.flags, 1);
    vardef back{};
    uint32_t identifier = 0;
    ASSERT_TRUE(GetVarDef(&runtime, &back, &identifier));
    EXPECT_EQ(back.scope, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back.name + 1), back.name[0]), "abc");
    EXPECT_EQ(back.first, -1);
    EXPECT_EQ(back.second, -1);
    EXPECT_EQ(identifier, 77u);

    // With a definition of an element of an interprocess array, in place.
    vardef element = local;
    element.scope = 2;
    element.first = 3;
    element.second = 9;
    champoper same = tokens[0];
    CopyChampOper(same, same, &element, 0);
    ASSERT_TRUE(GetVarDef(&same, &back, &identifier));
    EXPECT_EQ(back.scope, 2);
    EXPECT_EQ(back.first, 3);
    EXPECT_EQ(back.second, 9);
    EXPECT_EQ(identifier, 0u);
    // A run-time token copies as it is.
    champoper_runtime copy;
    CopyChampOper(same, copy, nullptr, 5);
    EXPECT_EQ(std::memcmp(&copy, &same, sizeof copy), 0);

    // Operators, fields and parameters keep their payload.
    for (size_t i = 1; i < tokens.size(); ++i) {
        CopyChampOper(tokens[i], runtime, nullptr, 0);
        EXPECT_EQ(runtime.kind, tokens[i].kind);
        EXPECT_EQ(runtime.flags, 1);
        EXPECT_EQ(std::memcmp(runtime.Bytes() + 2, tokens[i].Bytes() + 2, sizeof(champoper) - 2), 0) << i;
    }
}

// A name longer than the run-time token's name area is cut to it, whether it comes from the
// definition or from the stored token itself: nothing is written past the record.
TEST(RuntimeTokens, LongNamesStayInTheRecord)
{
    struct Guarded {
        champoper_runtime token;
        uint8_t after[16];
    };
    vardef definition{};
    definition.scope = 1;
    definition.name[0] = 255;
    std::memset(definition.name + 1, 'n', 255);
    definition.first = 2;
    definition.second = -1;
    champoper stored{};
    stored.kind = globglobvar;
    stored.At(2) = 255;   // the token's own name, as long as a length byte allows
    std::memset(stored.Bytes() + 3, 'm', 255);
    for (bool withDefinition : {true, false}) {
        Guarded guarded;
        std::memset(guarded.after, 0xA5, sizeof guarded.after);
        CopyChampOper(stored, guarded.token, withDefinition ? &definition : nullptr, 0);
        EXPECT_EQ(guarded.token.kind, tokenVariable);
        EXPECT_EQ(guarded.token.At(kRuntimeTokenNameOffset), kRuntimeTokenNameMax);
        for (uint8_t byte : guarded.after)
            EXPECT_EQ(byte, 0xA5);
        vardef back{};
        ASSERT_TRUE(GetVarDef(&guarded.token, &back));
        EXPECT_EQ(back.name[0], kRuntimeTokenNameMax);
        EXPECT_EQ(back.name[1], withDefinition ? 'n' : 'm');
    }
}

// Copying one run-time token into another keeps what each kind carries; a process variable's name
// longer than its 31-character area comes out cut to 31, with the values behind it.
TEST(RuntimeTokens, RuntimeCopiesKeepWhatEachKindCarries)
{
    champoper_runtime variable{};
    variable.kind = variab;
    variable.flags = 1;
    variable.At(2) = 40;   // longer than a run-time process variable may name
    for (int i = 0; i < 40; ++i)
        variable.At(3 + i) = uint8_t('a' + i % 26);
    variable.SetLong(kRuntimeProcessVariableFirst, 123456);
    variable.At(kRuntimeProcessVariableByte) = 7;
    variable.SetLong(kRuntimeProcessVariableSecond, -9);

    champoper_runtime copy;
    std::memset(&copy, 0xEE, sizeof copy);
    CopyChampOper(variable, copy);
    EXPECT_EQ(copy.kind, variab);
    EXPECT_EQ(copy.flags, 1);
    ASSERT_EQ(copy.At(2), 31);
    EXPECT_EQ(std::memcmp(copy.Bytes() + 3, variable.Bytes() + 3, 31), 0);
    EXPECT_EQ(copy.GetLong(kRuntimeProcessVariableFirst), 123456);
    EXPECT_EQ(copy.At(kRuntimeProcessVariableByte), 7);
    EXPECT_EQ(copy.GetLong(kRuntimeProcessVariableSecond), -9);
    vardef definition{};
    ASSERT_TRUE(GetVarDef(&copy, &definition));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(definition.name + 1), definition.name[0]), "abcdefghijklmnopqrstuvwxyzabcde");

    // A field with two relation steps, a parameter, an operator: their payload and nothing more.
    champoper_runtime field{};
    field.kind = xcritere;
    field.SetWord(2, 4);
    field.SetWord(4, 2);
    field.SetWord(6, 2);
    field.SetWord(8, 11);
    field.SetWord(10, 12);
    field.SetWord(12, 99);   // past the path: not part of the token
    std::memset(&copy, 0xEE, sizeof copy);
    CopyChampOper(field, copy);
    EXPECT_EQ(std::memcmp(copy.Bytes(), field.Bytes(), 12), 0);
    EXPECT_EQ(copy.At(12), 0xEE);

    struct Case {
        uint8_t kind;
        int payload;   // bytes from offset 2 that must arrive
    };
    for (const Case c : {Case{parametre, 2}, Case{0, 1}, Case{tokenVariable, int(sizeof(champoper)) - 2}, Case{xproc, 0}}) {
        champoper_runtime token{};
        token.kind = c.kind;
        token.flags = 4;
        for (size_t i = 2; i < sizeof token; ++i)
            token.At(int(i)) = uint8_t(i);
        std::memset(&copy, 0xEE, sizeof copy);
        CopyChampOper(token, copy);
        EXPECT_EQ(copy.kind, c.kind);
        EXPECT_EQ(copy.flags, 4);
        EXPECT_EQ(std::memcmp(copy.Bytes() + 2, token.Bytes() + 2, size_t(c.payload)), 0) << int(c.kind);
        if (2 + c.payload < int(sizeof copy))
            EXPECT_EQ(copy.At(2 + c.payload), 0xEE) << int(c.kind);
    }
}
