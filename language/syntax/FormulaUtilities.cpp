// Small functions over single tokenised expressions.
#include "language/syntax/FormulaUtilities.h"

#include <algorithm>
#include <cstring>

#include "language/syntax/CParser.h"
#include "language/syntax/CTokens2Text.h"
#include "language/text/LegacyCodePage.h"
#include "language/text/LegacyInterface.h"
#include "language/values/VZqPointer.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/fundo/streams/VStream.h"
#include "platform/fundo/strings/VString.h"
#include "trees/VTree.h"

using qov::VE_OK;
using qov::VError;

namespace {

constexpr int16_t kMaxPathEntries = 5;
constexpr int32_t kCheckCalcList = 872;

bool IsControlKeyword(uint8_t kind)
{
    return (kind >= tantque && kind <= endcase) || (kind >= pour && kind <= jusqua);
}

bool IsVariableKind(uint8_t kind)
{
    return kind == variab || kind == localvar || kind == globglobvar;
}

bool SameVariable(const champoper& a, const champoper& b)
{
    return a.kind == b.kind && IsVariableKind(a.kind) &&
           CompareStringZq(a.Bytes() + 3, b.Bytes() + 3, a.At(2), b.At(2), false) == 0;
}

// Commands free of side effects the debugger may run to show a value.
bool IsSimpleCommand(int16_t n)
{
    static const int16_t kRanges[][2] = {
        {7, 25}, {29, 37}, {76, 76}, {82, 83}, {90, 91}, {94, 95}, {98, 102}, {112, 114}, {147, 147},
        {152, 152}, {178, 180}, {182, 182}, {187, 188}, {191, 191}, {195, 195}, {198, 199}, {214, 215},
        {230, 230}, {243, 244}, {246, 246}, {252, 257}, {259, 259}, {273, 276}, {278, 278}, {294, 295},
        {304, 304}, {308, 308}, {314, 315}, {322, 322}, {327, 328}, {330, 330}, {335, 335}, {338, 338},
        {342, 343}, {346, 347}, {356, 356}, {360, 360}, {362, 363}, {369, 369}, {372, 372}, {379, 380},
        {388, 388}, {390, 390}, {393, 393}, {397, 398}, {400, 400}, {404, 405}, {422, 422}, {424, 424},
        {426, 426}, {428, 428}, {430, 430}, {437, 437}, {440, 441}, {445, 447}, {449, 450}, {458, 459},
        {461, 464}, {470, 470}, {476, 476}, {479, 479}, {481, 481}, {483, 486}, {488, 495}, {538, 539},
        {543, 547}, {562, 563}, {605, 605}, {608, 608}, {616, 616}, {621, 621}, {627, 627}, {629, 629},
        {633, 633}, {1466, 1466}};
    for (const auto& range : kRanges)
        if (n >= range[0] && n <= range[1])
            return true;
    return false;
}

void Swap16(uint8_t* p)
{
    std::swap(p[0], p[1]);
}

void Swap32(uint8_t* p)
{
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

// Swaps the numbers of one stored token; answers its size, 0 when it cannot be read.
int32_t SwapToken(uint8_t* token, int32_t available, bool toNative)
{
    if (available < 2)
        return 0;
    if (token[0] == xcritere && available >= 8 && toNative)
        Swap16(token + 6);  // the path length decides the size
    const int16_t size = GetStoredTokenSize(token, available);
    if (size == 0)
        return 0;
    switch (token[0]) {
        case operation:
            break;  // a code byte
        case fonction: case parametre: case comment: case errchar: case codeSQL:
            Swap16(token + 2);
            break;
        case constante:
            switch (token[2]) {
                case 4: Swap16(token + 4); Swap16(token + 6); Swap16(token + 8); break;
                case 9: case 11: Swap32(token + 4); break;
                case 25: Swap32(token + 4); Swap32(token + 8); break;
                default: break;  // strings; the extended real is stored in one order
            }
            break;
        case xcritere: {
            Swap16(token + 2);
            Swap16(token + 4);
            if (!toNative)
                Swap16(token + 6);
            for (int i = 8; i < size; i += 2)
                Swap16(token + i);
            break;
        }
        default:
            break;
    }
    return size;
}

}  // namespace

calcrec wTokenize(VDBZqTableProxy* table, const qov::VString& text, VZqDatabase* database, bool restricted,
                  bool virtualStructure)
{
    CParser parser(true, database, virtualStructure, nullptr, 0);
    parser.SetRestrictedMethods(restricted);
    parser.Parse(table, text, false, nullptr);
    return parser.GetBuilder().Create();
}

void wDetokenize(VDBZqTableProxy* table, calcrec formula, qov::VString& text, bool virtualStructure)
{
    text.Clear();
    if (formula == nullptr)
        return;
    CTokens2Text detokenizer(formula, table, false, false, false);
    detokenizer.SetVirtualStructMode(virtualStructure);
    detokenizer.GetText(text);
}

uint8_t GetSingleTokenType(VZqDatabase* database, const qov::VString& text, uint8_t* name, int32_t size)
{
    if (name != nullptr && size > 0)
        name[0] = 0;
    calcrec formula = wTokenize(nullptr, text, database, false, false);
    if (formula == nullptr)
        return plusrien;
    uint8_t kind = plusrien;
    VZqTokenWalk walk(formula);
    champoper token;
    if (walk.Next(token)) {
        champoper next;
        if (!walk.Next(next)) {
            kind = token.kind;
            if ((kind == variab || kind == globglobvar) && name != nullptr && size > 1) {
                const int32_t length = std::min<int32_t>(token.At(2), size - 1);
                name[0] = uint8_t(length);
                std::memcpy(name + 1, token.Bytes() + 3, size_t(length));
            }
        }
    }
    DisposeFormula(formula);
    return kind;
}

bool IsAssignmentFormula(calcrec formula)
{
    VZqTokenWalk walk(formula);
    for (champoper token; walk.Next(token);)
        if (token.kind == assigne)
            return true;
    return false;
}

bool wFindCommandInCalc(calcrec formula, int16_t command, bool& noCommand)
{
    noCommand = true;
    VZqTokenWalk walk(formula);
    for (champoper token; walk.Next(token);) {
        if (token.kind == fonction) {
            noCommand = false;
            if (token.GetWord(2) == command)
                return true;
        }
    }
    return false;
}

bool GetArrayIndicesFromCalc(calcrec formula, int16_t& position, int32_t& first, int32_t& second,
                             const champoper& variable)
{
    first = -1;
    second = -1;
    auto realIndex = [](const champoper& token, int32_t& index) {
        if (token.kind != constante || token.At(2) != 1)
            return false;
        index = int32_t(token.GetReal());
        return true;
    };
    champoper token;
    getchamp(formula, &token, position);
    if (token.kind == plusrien)
        return true;
    if (token.kind != leftbracket)
        return false;
    getchamp(formula, &token, position);
    int32_t index = -1;
    if (SameVariable(token, variable))
        index = -2;
    else if (!realIndex(token, index))
        return false;
    getchamp(formula, &token, position);
    if (token.kind != rightbracket)
        return false;
    getchamp(formula, &token, position);
    if (token.kind == plusrien) {
        first = index;
        return true;
    }
    int32_t index2 = -1;
    if (token.kind != leftbracket)
        return false;
    getchamp(formula, &token, position);
    if (!realIndex(token, index2))
        return false;
    getchamp(formula, &token, position);
    if (token.kind != rightbracket)
        return false;
    getchamp(formula, &token, position);
    if (token.kind != plusrien)
        return false;
    first = index;
    second = index2;
    return true;
}

bool wIsCalcSimpleExpression(calcrec formula)
{
    VZqTokenWalk walk(formula);
    for (champoper token; walk.Next(token);) {
        const uint8_t kind = token.kind;
        if (kind == assigne || kind == ordre || kind == xproc || kind == externzq || IsControlKeyword(kind) ||
            kind > xconstant)
            return false;
        if (kind == fonction && !IsSimpleCommand(token.GetWord(2)))
            return false;
    }
    return true;
}

int16_t CheckCalcItem(calcrec formula, bool noAssignment)
{
    // Per pair: opened, closed, and whether a closing token ever came with none pending.
    struct Pair {
        int32_t open = 0;
        int32_t close = 0;
        bool broken = false;
        void Open() { ++open; }
        void Close()
        {
            if (open <= close)
                broken = true;
            ++close;
        }
        bool MoreClosing() const { return broken || close > open; }
        bool MoreOpening() const { return !broken && open > close; }
    };
    Pair parens, braces, subscripts;
    bool error = false, assignment = false, control = false, hasComment = false;
    VZqTokenWalk walk(formula);
    for (champoper token; walk.Next(token);) {
        switch (token.kind) {
            case pareng: parens.Open(); break;
            case parend: parens.Close(); break;
            case leftbracket: braces.Open(); break;
            case rightbracket: braces.Close(); break;
            case tokenLeftSubscript: subscripts.Open(); break;
            case tokenRightSubscript: subscripts.Close(); break;
            case errchar: error = true; break;
            case assigne: assignment = true; break;
            case comment: hasComment = true; break;
            case tokenForEach: case tokenEndForEach: case tokenUse: case tokenEndUse: control = true; break;
            default:
                if (IsControlKeyword(token.kind))
                    control = true;
                break;
        }
    }
    if (error)
        return 8;
    if (assignment && noAssignment)
        return 9;
    if (control)
        return 10;
    if (parens.MoreClosing())
        return 3;
    if (parens.MoreOpening())
        return 4;
    if (braces.MoreClosing())
        return 1;
    if (braces.MoreOpening())
        return 2;
    if (subscripts.MoreClosing())
        return 5;
    if (subscripts.MoreOpening())
        return 6;
    if (hasComment)
        return 7;
    return 0;
}

bool wCheckCalc(calcrec formula, bool noAssignment, qov::VString& message)
{
    message.Clear();
    const int16_t item = CheckCalcItem(formula, noAssignment);
    if (item == 0)
        return true;
    gs(message, kCheckCalcList, item);
    return false;
}

VError wWriteCritToStream(qov::VStream& stream, int16_t table, int16_t field)
{
    if (table == 0) {
        stream.PutWord(0);
        return stream.GetError();
    }
    // A field of a legacy subtable is written as the reference from its root table.
    int16_t root = table, first = field, length = 0;
    int16_t path[5] = {0, 0, 0, 0, 0};
    FindSubtableFieldPath(table, field, root, first, path, length);
    stream.PutWord(root);
    stream.PutWord(first);
    stream.PutWord(length);
    for (int16_t i = 0; i < length; ++i)
        stream.PutWord(path[i]);
    return stream.GetError();
}

VError wReadCritFromStream(qov::VStream& stream, int32_t /*version*/, int16_t& table, int16_t& field)
{
    table = 0;
    field = 0;
    int16_t readTable = 0;
    if (VError error = stream.GetWord(readTable); error != VE_OK)
        return error;
    if (readTable == 0)
        return VE_OK;
    int16_t readField = 0, count = 0;
    stream.GetWord(readField);
    stream.GetWord(count);
    if (stream.GetError() != VE_OK)
        return stream.GetError();
    if (count < 0 || count > kMaxPathEntries)
        return stream.SetError(qov::VE_UNKNOWN_ERROR);
    int16_t path[5] = {0, 0, 0, 0, 0};
    for (int16_t i = 0; i < count; ++i)
        path[i] = stream.GetWord();
    if (stream.GetError() != VE_OK)
        return stream.GetError();
    if (!ResolveSubtableFieldPath(readTable, readField, path, count, table, field)) {
        table = 0;
        field = 0;
    }
    return VE_OK;
}

void SwapFormulaBytes(calcrec formula, bool toNative)
{
    if (formula == nullptr || GetHandleSize(formula) < kFormulaHeaderSize)
        return;
    uint8_t* block = reinterpret_cast<uint8_t*>(*formula);
    const int32_t blockSize = GetHandleSize(formula);
    int16_t length = 0;
    if (toNative)
        Swap16(block + 2);
    std::memcpy(&length, block + 2, 2);
    if (!toNative)
        Swap16(block + 2);
    for (int offset : {0, 8, 10, 12, 14})
        Swap16(block + offset);
    Swap32(block + 4);
    const int32_t end = std::min<int32_t>(kFormulaHeaderSize + std::max<int16_t>(length, 0), blockSize);
    for (int32_t at = kFormulaHeaderSize; at < end;) {
        const int32_t size = SwapToken(block + at, end - at, toNative);
        if (size == 0)
            break;
        at += size;
    }
}

VError wWriteCalcToStream(qov::VStream& stream, calcrec formula)
{
    const int32_t size = formula == nullptr ? 0 : GetHandleSize(formula);
    stream.PutLong(size);
    if (size > 0) {
        if (stream.NeedSwap())
            SwapFormulaBytes(formula, false);
        stream.PutData(*formula, size_t(size));
        if (stream.NeedSwap())
            SwapFormulaBytes(formula, true);
    }
    return stream.GetError();
}

VError wReadCalcFromStream(qov::VStream& stream, int32_t /*version*/, calcrec& formula)
{
    formula = nullptr;
    int32_t size = 0;
    if (VError error = stream.GetLong(size); error != VE_OK)
        return error;
    if (size < 0)
        return stream.SetError(qov::VE_MEMORY_FULL);
    // A size beyond what the stream holds cannot be a formula: refused before allocating.
    if (qov::sLONG8 left = stream.GetSize() - stream.GetPos(); stream.GetSize() > 0 && size > left)
        return stream.SetError(qov::VE_MEMORY_FULL);
    Handle block = nouvhandle(size, 0);
    if (block == nullptr)
        return stream.SetError(qov::VE_MEMORY_FULL);
    if (size > 0) {
        if (VError error = stream.GetData(*block, size_t(size)); error != VE_OK) {
            effhandle(&block);
            return error;
        }
        if (stream.NeedSwap())
            SwapFormulaBytes(block, true);
    }
    formula = block;
    return VE_OK;
}

int32_t EvalIntHexa(const qov::VString& text)
{
    const std::string utf8 = text.ToUTF8();
    if (utf8.size() >= 2 && utf8[0] == '0' && (utf8[1] == 'x' || utf8[1] == 'X'))
        return int32_t(std::strtoul(utf8.c_str() + 2, nullptr, 16));
    return int32_t(std::strtol(utf8.c_str(), nullptr, 10));
}

VTreeItem* wMoveTreeItemAndRetainFrom(VTree* tree, int32_t from, int32_t to, bool& removed)
{
    removed = false;
    VTreeItem* item = VTreeTools::DD_UsingState_GetItemByPosition(tree, from, true);
    if (item == nullptr)
        return nullptr;
    VTreeItem* before = nullptr;
    if (to != -2 && to != -1 && to <= VTreeTools::DD_UsingState_GetItemCount(tree, true)) {
        before = VTreeTools::DD_UsingState_GetItemByPosition(tree, to, true);
        if (before == nullptr || before->IsInside(item))
            return nullptr;
    }
    item->Retain();
    item->GetParent()->DetachChild(item);
    if (to == -2) {
        removed = true;
        return item;
    }
    if (before != nullptr) {
        VTreeItem* parent = before->GetParent();
        parent->AddChild(item, parent->GetIndexOf(before));
        return item;
    }
    const int32_t count = VTreeTools::DD_UsingState_GetItemCount(tree, true);
    VTreeItem* last = count > 0 ? VTreeTools::DD_UsingState_GetItemByPosition(tree, count, true) : nullptr;
    (last != nullptr ? last->GetParent() : tree->GetRoot())->AddChild(item);
    return item;
}
