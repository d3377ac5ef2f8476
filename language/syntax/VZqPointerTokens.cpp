// Pointers made from tokens and from variable names in text: the creators of pointers that read
// the language's token format.
#include "language/values/VZqPointer.h"

#include <algorithm>
#include <cstring>

#include "language/syntax/CParser.h"
#include "language/syntax/Formula.h"
#include "language/values/ZqErrorNumbers.h"
#include "platform/fundo/strings/VString.h"

VZqPointer* VZqPointer::CreateFromToken(const champoper& token, VDBLanguageContext* context)
{
    switch (token.kind) {
        case variab: case localvar: case globglobvar: {
            const uint8_t scope = token.kind == localvar ? 0 : (token.kind == variab ? 1 : 2);
            return CreateVariablePointer(scope, token.Bytes() + 2, -1, -1, context);
        }
        case tokenVariable: {
            // The name is the last field; it cannot run past the token.
            uint8_t name[256];
            const uint8_t length = std::min<uint8_t>(token.At(16), uint8_t(sizeof(champoper) - 17));
            name[0] = length;
            std::memcpy(name + 1, token.Bytes() + 17, length);
            uint32_t frame = 0;
            std::memcpy(&frame, token.Bytes() + 12, 4);
            return CreateVariablePointerWithStackFrame(token.At(2), name, token.GetLong(4), token.GetLong(8), frame);
        }
        case xcritere: {
            const int16_t table = token.GetWord(4);
            if (table == 0)
                return nullptr;
            VZqPointer* pointer = CreateFieldPointer(table, token.GetWord(2));
            if (pointer != nullptr) {
                pointer->fPathLength = std::clamp<int16_t>(token.GetWord(6), 0, 5);
                for (int16_t i = 0; i < pointer->fPathLength; ++i)
                    pointer->fPath[i] = token.GetWord(8 + 2 * i);
            }
            return pointer;
        }
        default:
            return nullptr;
    }
}

VZqPointer* VZqPointer::CreateFromString(VDBLanguageContext* context, const qov::VString& text, int16_t& outError)
{
    outError = 0;
    CParser parser(true, nullptr, false, nullptr, 0);
    parser.Parse(nullptr, text, false, nullptr);
    calcrec formula = parser.GetBuilder().Create();
    if (formula == nullptr) {
        outError = kErrMemory;
        return nullptr;
    }
    int16_t at = 0;
    champoper token;
    getchamp(formula, &token, at);
    VZqPointer* pointer = nullptr;
    if (token.kind == plusrien) {
        DisposeFormula(formula);
        return nullptr;
    }
    if (token.kind == variab || token.kind == localvar || token.kind == globglobvar) {
        const uint8_t scope = token.kind == localvar ? 0 : (token.kind == variab ? 1 : 2);
        // Element indexes: constant numbers in braces.
        int32_t indexes[2] = {-1, -1};
        champoper open, number, close;
        for (int i = 0; i < 2; ++i) {
            int16_t peek = at;
            getchamp(formula, &open, peek);
            getchamp(formula, &number, peek);
            getchamp(formula, &close, peek);
            if (open.kind != leftbracket || number.kind != constante || number.At(2) != 1 || close.kind != rightbracket)
                break;
            indexes[i] = int32_t(number.GetReal());
            at = peek;
        }
        pointer = CreateVariablePointer(scope, token.Bytes() + 2, indexes[0], indexes[1], context);
    }
    if (pointer == nullptr)
        outError = kErrBadPointerText;
    DisposeFormula(formula);
    return pointer;
}
