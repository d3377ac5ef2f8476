// A small vocabulary for the tokeniser tests: command names from the prototype file and the US
// English keywords.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "language/syntax/Formula.h"
#include "language/text/IZqLanguageVocabulary.h"

inline std::string LexTestRepoPath(const std::string& relative)
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/language/tests/")) + "/" + relative;
}

class LexTestVocabulary : public IZqLanguageVocabulary {
public:
    LexTestVocabulary()
    {
        std::ifstream in(LexTestRepoPath("resources/gram.zqsyntax"));
        std::string line;
        while (std::getline(in, line)) {
            std::string name;
            if (!line.empty()) {
                const size_t arrow = line.find("<== ");
                const size_t start = arrow == std::string::npos ? 0 : arrow + 4;
                const size_t colon = line.find(" : ", start);
                name = line.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            }
            fNames.push_back(name);
            if (!name.empty() && fIndex.find(name) == fIndex.end())
                fIndex[name] = int16_t(fNames.size());
        }
        const std::pair<uint8_t, const char*> keywords[] = {
            {16, "If"}, {17, "Else"}, {18, "End if"}, {14, "While"}, {15, "End while"}, {19, "Case of"},
            {20, ":"}, {21, "End case"}, {29, "For"}, {30, "End for"}, {31, "Repeat"}, {32, "Until"},
            {46, "For each"}, {47, "End for each"}, {49, "Use"}, {50, "End Use"}};
        for (const auto& [code, text] : keywords) {
            fKeywords[text] = code;
            fKeywordText[code] = text;
        }
    }
    int16_t FindCommandByName(const qov::VString& name) const override
    {
        auto it = fIndex.find(name.ToUTF8());
        return it == fIndex.end() ? int16_t(0) : it->second;
    }
    bool GetCommandName(int16_t number, qov::VString& name) const override
    {
        name.Clear();
        if (number < 1 || size_t(number) > fNames.size() || fNames[size_t(number - 1)].empty())
            return false;
        name.FromCString(fNames[size_t(number - 1)].c_str());
        return true;
    }
    int32_t GetCommandCount() const override { return int32_t(fNames.size()); }
    bool FindKeyword(const qov::VString& text, uint8_t* code) const override
    {
        auto it = fKeywords.find(text.ToUTF8());
        if (it == fKeywords.end())
            return false;
        if (code != nullptr)
            *code = it->second;
        return true;
    }
    bool GetKeyword(uint8_t code, qov::VString& text) const override
    {
        auto it = fKeywordText.find(code);
        if (it == fKeywordText.end())
            return false;
        text.FromCString(it->second.c_str());
        return true;
    }
    bool IsEnglish() const override { return true; }

private:
    std::vector<std::string> fNames;
    std::map<std::string, int16_t> fIndex;
    std::map<std::string, uint8_t> fKeywords;
    std::map<uint8_t, std::string> fKeywordText;
};

// Installs the vocabulary for the duration of a test.
struct StLexTestVocabulary {
    LexTestVocabulary fVocabulary;
    StLexTestVocabulary() { SetZqLanguageVocabulary(&fVocabulary); }
    ~StLexTestVocabulary() { SetZqLanguageVocabulary(nullptr); }
};

// Token kinds of a formula, by name, separated by blanks.
inline std::string LexTestKinds(calcrec formula)
{
    std::string out;
    int16_t position = 0;
    for (;;) {
        champoper token;
        getchamp(formula, &token, position);
        if (token.kind == plusrien)
            break;
        if (!out.empty())
            out += ' ';
        out += tokenTypeName(token.kind);
    }
    return out;
}
