// The method text lexer.
#include "language/syntax/CLex.h"

char16_t digit1 = u'0';
char16_t digit2 = 0;
char16_t digit3 = 0;

CLex::CLex(const std::u16string& text, VZqDatabase* database, int overrideObjectSyntax)
    : fText(text), fDatabase(database)
{
    // The database's own setting is not reachable from here yet; without an override the
    // classic syntax applies.
    fObjectSyntax = overrideObjectSyntax == 1;
}

// A unit with code 0 to 4 opens an embedded run of code + 2 units that readers pass over.
int32_t CLex::_SkipRuns(int32_t position) const
{
    const int32_t length = int32_t(fText.size());
    while (position < length && fText[size_t(position)] <= 4)
        position += int32_t(fText[size_t(position)]) + 2;
    return position;
}

bool CLex::AtEnd() const
{
    return _SkipRuns(fPosition) >= int32_t(fText.size());
}

int32_t CLex::GetChar(char16_t& c, int32_t count) const
{
    const int32_t length = int32_t(fText.size());
    int32_t position = fPosition;
    for (int32_t k = 0;; ++k) {
        position = _SkipRuns(position);
        if (position >= length) {
            c = 0;
            return 0;
        }
        if (k == count) {
            c = fText[size_t(position)];
            return position + 1 - fPosition;
        }
        ++position;
    }
}

bool CLex::NextChar(char16_t& c)
{
    const int32_t position = _SkipRuns(fPosition);
    if (position >= int32_t(fText.size())) {
        fPosition = int32_t(fText.size());
        c = 0;
        return false;
    }
    c = fText[size_t(position)];
    fPosition = position + 1;
    return true;
}

bool CLex::NextTokenChar(char16_t& c)
{
    if (!NextChar(c))
        return false;
    c = ToMacTokenChar(c);
    return true;
}

char16_t CLex::ToMacTokenChar(char16_t c)
{
    char16_t next;
    GetChar(next, 0);
    switch (c) {
        case u'-':
            if (next == u'>') { Forward(1); return kLexDereference; }
            break;
        case u'<':
            if (next == u'>') { Forward(1); return kLexInterprocess; }
            break;
        case u'?':
            if (next != u'+' && next != u'-' && next != u'?') return kLexTimeDelimiter;
            break;
        case u'[':
            if (next == u'[') { Forward(1); return kLexStringLeft; }
            break;
        case u']':
            if (next == u']') {
                if (fObjectSyntax && (fContexts.empty() || fContexts.back() != kCharacterReference))
                    break;
                Forward(1);
                return kLexStringRight;
            }
            break;
        default:
            break;
    }
    return c;
}

void CLex::Forward(int32_t count)
{
    char16_t c;
    for (int32_t k = 0; k < count; ++k)
        if (!NextChar(c))
            return;
}

bool CLex::IsIdentifierSeparator(char16_t c, int32_t lookAhead) const
{
    switch (c) {
        case 0: case u'"': case u'#': case u'$': case u'%': case u'&': case u'(': case u')': case u'*':
        case u'+': case u'-': case u'/': case u';': case u'<': case u'=': case u'>': case u'?': case u'\\':
        case u'^': case u'`': case u'{': case u'|': case u'}': case u'~': case 0x00A5: case 0x00A7:
        case 0x00B1: case 0x00BB: case 0x2018: case 0x2020: case 0x2264: case 0x2265: case 0x25CA:
            return true;
        case u':': {
            char16_t next;
            GetChar(next, lookAhead);
            return next == u'=';
        }
        case u'[': {
            if (fObjectSyntax)
                return true;
            char16_t next;
            GetChar(next, lookAhead);
            return next == u'[';
        }
        case u']': {
            char16_t next;
            GetChar(next, lookAhead);
            return next == u']';
        }
        default:
            return false;
    }
}

namespace {
bool LexKindOpensTable(uint8_t kind, bool afterPointer)
{
    switch (kind) {
        case 0: case 4: case 6: case 7: case 8: case 24: case 33: return true;
        case 34: return afterPointer;
        default: return false;
    }
}
bool LexKindOpensSubscript(uint8_t kind, bool afterPointer)
{
    switch (kind) {
        case 1: case 3: case 5: case 9: case 11: case 13: case 25: case 26: case 35: case 41: case 44: return true;
        case 28: return afterPointer;
        default: return false;
    }
}
}  // namespace

int CLex::AcceptTableOrSbscript() const
{
    uint8_t kind = LastKind();
    bool afterPointer = false;
    if (kind == 28) {
        kind = KindBeforeLast();
        afterPointer = true;
    }
    if (LexKindOpensTable(kind, afterPointer))
        return 1;
    if (LexKindOpensSubscript(kind, afterPointer))
        return 2;
    return 0;
}

void CLex::PopContext()
{
    if (!fContexts.empty())
        fContexts.pop_back();
}

void CLex::RecordKind(uint8_t kind)
{
    fLastIndex = 1 - fLastIndex;
    fLastKinds[fLastIndex] = kind;
}
