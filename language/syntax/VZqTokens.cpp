// Method token lists.
#include "language/syntax/VZqTokens.h"

#include <cstring>
#include <new>

#include "language/syntax/CParser.h"
#include "language/syntax/CSQLParser.h"
#include "language/syntax/CTokens2Text.h"
#include "platform/carbon/LegacyHandles.h"

VZqTokens::~VZqTokens()
{
    for (calcrec& line : fLines)
        DisposeFormula(line);
}

VZqTokens* VZqTokens::Create()
{
    VZqTokens* tokens = new (std::nothrow) VZqTokens();
    if (tokens != nullptr)
        tokens->fLines.reserve(1);
    return tokens;
}

bool VZqTokens::AddLine(calcrec formula)
{
    if (formula == nullptr)
        return false;
    try {
        if (fLines.size() == fLines.capacity())
            fLines.reserve(fLines.size() + 100);
        fLines.push_back(formula);
    } catch (const std::bad_alloc&) {
        DisposeFormula(formula);
        return false;
    }
    return true;
}

bool VZqTokens::SetLine(int32_t n, calcrec formula)
{
    if (n < 1 || n > GetCount() || formula == nullptr)
        return false;
    calcrec& slot = fLines[size_t(n - 1)];
    if (slot != formula)
        DisposeFormula(slot);
    slot = formula;
    return true;
}

VZqTokens* VZqTokens::CreateTokens(VDBZqTableProxy* table, const qov::VString& text, int16_t* error)
{
    return CreateTokens(nullptr, nullptr, false, table, text, error);
}

namespace {

// Until the SQL layer can judge statements, a statement is complete when its text ends with ";".
bool TokensSQLStatementComplete(const std::u16string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return end > 0 && text[end - 1] == u';';
}

}  // namespace

// 1. Cut the text at carriage returns. 2. Join lines ending in a backslash into one statement,
// recording after which token each source line ended (a comment keeps an escape there). 3. Parse
// with the SQL parser inside an SQL block. 4. A complete statement becomes one formula with its
// breaks flagged, plus an empty formula per break that fell on the token of the previous one.
VZqTokens* VZqTokens::CreateTokens(VZqDatabase* database, IZqLanguageVocabulary* language, bool restricted,
                                   VDBZqTableProxy* table, const qov::VString& vtext, int16_t* error,
                                   int overrideObjectSyntax)
{
    if (error != nullptr)
        *error = 0;
    VZqTokens* tokens = Create();
    if (tokens == nullptr) {
        if (error != nullptr) *error = kTokensMemory;
        return nullptr;
    }
    auto fail = [&](int16_t code) -> VZqTokens* {
        tokens->Release();
        if (error != nullptr)
            *error = code;
        return nullptr;
    };
    CParser parser(true, database, false, language, overrideObjectSyntax);
    parser.SetRestrictedMethods(restricted);
    CSQLParser sqlParser(true, database, false, language, overrideObjectSyntax);

    const std::u16string_view text = vtext.View();
    std::vector<std::u16string> lines;
    size_t from = 0;
    for (;;) {
        const size_t cr = text.find(u'\r', from);
        if (cr == text.npos) {
            lines.emplace_back(text.substr(from));
            break;
        }
        lines.emplace_back(text.substr(from, cr - from));
        from = cr + 1;
    }

    bool inSQL = false, pending = false, commentContinuation = false;
    std::u16string statement, sqlText;
    std::vector<int32_t> breaks;
    uint8_t sqlState = 1;
    auto store = [&](calcrec formula) -> int16_t {
        if (formula == nullptr)
            return kTokensMemory;
        if (tokens->GetCount() >= kTokensMaxLines) {
            DisposeFormula(formula);
            return kTokensTooManyLines;
        }
        return tokens->AddLine(formula) ? int16_t(0) : kTokensMemory;
    };

    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = std::move(lines[i]);
        const bool last = i + 1 == lines.size();
        if (inSQL && !pending) {
            size_t b = 0;
            while (b < line.size() && (line[b] == u' ' || line[b] == u'\t')) ++b;
            line.erase(0, b);
        }
        const bool wasPending = pending;
        if (!line.empty() && line.back() == u'\\') {
            line.pop_back();
            size_t b = 0;
            while (b < line.size() && (line[b] == u' ' || line[b] == u'\t')) ++b;
            if (line.size() - b >= 3 && line.compare(b, 2, u"//") == 0)
                commentContinuation = true;
            if (commentContinuation)
                line.push_back(27);
            pending = true;
        } else {
            pending = false;
            commentContinuation = false;
        }
        statement = wasPending ? statement + line : line;
        CParser& current = inSQL ? static_cast<CParser&>(sqlParser) : parser;
        current.Parse(table, statement, false, nullptr);

        if (pending && !last) {
            if (current.CountTokens() == 0) {
                if (const int16_t code = store(CreateFormula()); code != 0)
                    return fail(code);
            } else {
                breaks.push_back(current.CountTokens() - 1);
            }
            continue;
        }
        const int32_t doubled = breaks.empty() ? 0 : current.SetLineBreaks(breaks);
        breaks.clear();
        calcrec formula = current.GetBuilder().Create();
        const uint8_t first = current.FirstOperKind();
        if (first == codeSQL && formula != nullptr && GetFormulaStreamLength(formula) >= 2) {
            // The first line of each SQL statement is marked 1, its continuation lines 0.
            (*formula)[kFormulaHeaderSize + 1] = char(sqlState);
            sqlText += statement;
            sqlText += u' ';
            if (TokensSQLStatementComplete(sqlText)) {
                sqlState = 1;
                sqlText.clear();
            } else {
                sqlState = 0;
            }
        } else if (first == beginSQL || first == endSQL) {
            sqlText.clear();
            sqlState = 1;
        }
        if (const int16_t code = store(formula); code != 0)
            return fail(code);
        for (int32_t k = 0; k < doubled; ++k)
            if (const int16_t code = store(CreateFormula()); code != 0)
                return fail(code);
        if (inSQL && first == endSQL)
            inSQL = false;
        else if (!inSQL && first == beginSQL)
            inSQL = true;
        statement.clear();
    }
    tokens->fLines.shrink_to_fit();
    return tokens;
}

bool VZqTokens::Pack(std::vector<uint8_t>& buffer, bool unicode, bool) const
{
    buffer.clear();
    std::vector<calcrec> copies;
    auto freeCopies = [&]() {
        for (calcrec& copy : copies)
            DisposeFormula(copy);
    };
    if (!unicode) {
        for (calcrec line : fLines) {
            calcrec copy = nullptr;
            if (line != nullptr && handletohandle(line, copy) != 0) {
                freeCopies();
                return false;
            }
            if (copy != nullptr)
                ConvertUnicodeFormulaToAscii(copy);
            copies.push_back(copy);
        }
    }
    const std::vector<calcrec>& lines = unicode ? fLines : copies;
    try {
        const uint16_t version = unicode ? 13 : 12;
        const int16_t count = int16_t(-int32_t(lines.size()));
        buffer.resize(10);
        std::memcpy(buffer.data(), kFormulaTag, 6);
        std::memcpy(buffer.data() + 6, &version, 2);
        std::memcpy(buffer.data() + 8, &count, 2);
        for (calcrec line : lines) {
            const int16_t stream = GetFormulaStreamLength(line);
            // A record length is a signed 16-bit word: a longer stream cannot be stored.
            if (int32_t(stream) + 18 > 32767) {
                freeCopies();
                buffer.clear();
                return false;
            }
            const int16_t length = int16_t(stream + 18);
            uint8_t header[16] = {};
            if (line != nullptr)
                std::memcpy(header, *line, 8);
            std::memcpy(header + 2, &stream, 2);
            std::memcpy(header + 8, kFormulaTag, 6);
            std::memcpy(header + 14, &version, 2);
            const size_t at = buffer.size();
            buffer.resize(at + 2 + size_t(length));
            std::memcpy(buffer.data() + at, &length, 2);
            std::memcpy(buffer.data() + at + 2, header, 16);
            if (stream > 0)
                std::memcpy(buffer.data() + at + 18, *line + kFormulaHeaderSize, size_t(stream));
            buffer[at + 18 + size_t(stream)] = 8;
            buffer[at + 19 + size_t(stream)] = 0;
        }
    } catch (const std::bad_alloc&) {
        freeCopies();
        buffer.clear();
        return false;
    }
    freeCopies();
    return true;
}

VZqTokens* VZqTokens::CreateTokens(const void* data, int32_t size, int16_t* error)
{
    auto report = [&](int16_t code) {
        if (error != nullptr)
            *error = code;
        erreure = code;
    };
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < 10) {
        report(kTokensMalformed);
        return nullptr;
    }
    int16_t word;
    std::memcpy(&word, bytes + 8, 2);
    const int32_t count = word < 0 ? -int32_t(word) : int32_t(word);
    if (count == 0) {
        report(0);
        return nullptr;
    }
    VZqTokens* tokens = Create();
    if (tokens == nullptr) {
        report(kTokensMemory);
        return nullptr;
    }
    const bool tagged = std::memcmp(bytes, kFormulaTag, 6) == 0;
    uint16_t version = 0;
    if (tagged)
        std::memcpy(&version, bytes + 6, 2);
    int32_t at = 10;
    for (int32_t k = 0; k < count; ++k) {
        int16_t length = 0;
        if (at + 2 <= size)
            std::memcpy(&length, bytes + at, 2);
        // A record must lie inside the block, hold a formula header, and its header's stream
        // length must fit inside the record.
        int16_t stream = -1;
        if (length >= kFormulaHeaderSize && at + 2 + int32_t(length) <= size)
            std::memcpy(&stream, bytes + at + 4, 2);
        if (stream < 0 || int32_t(stream) > int32_t(length) - kFormulaHeaderSize) {
            tokens->Release();
            report(kTokensMalformed);
            return nullptr;
        }
        calcrec formula = nouvhandle(length < kFormulaMinimumSize ? kFormulaMinimumSize : length, 0);
        if (formula == nullptr) {
            tokens->Release();
            report(kTokensMemory);
            return nullptr;
        }
        std::memcpy(*formula, bytes + at + 2, size_t(length));
        if (!tagged || version <= 12)
            ConvertAsciiFormulaToUnicode(formula);
        if (!tokens->AddLine(formula)) {
            tokens->Release();
            report(kTokensMemory);
            return nullptr;
        }
        at += 2 + length;
    }
    tokens->fVersion = version;
    report(0);
    return tokens;
}

void tabcalchandleToText(const calcrec* lines, int32_t count, VDBZqTableProxy* table, uint16_t version,
                         qov::VString& text)
{
    if (count < 0)
        count = -count;
    for (int32_t k = 0; k < count; ++k) {
        if (k > 0)
            text.AppendUniChar(13);
        CTokens2Text writer(lines[k], table, false, false, version > 11);
        qov::VString line;
        writer.GetText(line);
        text += line;
    }
}
