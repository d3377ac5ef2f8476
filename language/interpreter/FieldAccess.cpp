// Field tokens against the structure and the fields of the current record, through the context.
#include "language/interpreter/FieldAccess.h"

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/syntax/Formula.h"
#include "language/values/LanguageValue.h"
#include "language/values/VZqPointer.h"

bool GetFieldFromCy(int16_t currentTable, const champoper& token, int16_t& outTable, int16_t& outField)
{
    outTable = 0;
    outField = 0;
    if (token.kind != xcritere)
        return false;
    int16_t table = token.GetWord(4);
    if (table == 0)
        table = currentTable;
    if (table <= 0)
        return false;
    IZqPointerStructure* structure = VZqPointer::GetStructure();
    if (structure != nullptr && !structure->TableExists(table))
        return false;
    const int16_t pathLength = token.GetWord(6);
    if (pathLength < 0 || pathLength > 5)
        return false;
    // The token's field is the first subtable field; each path entry is a field of the subtable
    // reached so far.
    int16_t path[5] = {0, 0, 0, 0, 0};
    for (int16_t i = 0; i < pathLength; ++i)
        path[i] = token.GetWord(8 + 2 * i);
    return ResolveSubtableFieldPath(table, token.GetWord(2), path, pathLength, outTable, outField);
}

bool GetFieldFromCy(int16_t currentTable, const champoper& token, int16_t& outTable, int16_t& outField,
                    ZqFieldResolution* ioKept)
{
    IZqPointerStructure* structure = ioKept != nullptr && token.kind == xcritere && token.GetWord(6) == 0
                                         ? VZqPointer::GetStructure()
                                         : nullptr;
    const uint32_t stamp = structure != nullptr ? structure->GetTablesStamp() : 0;
    if (stamp != 0 && ioKept->stamp == stamp && ioKept->currentTable == currentTable) {
        outTable = ioKept->table;
        outField = ioKept->field;
        return ioKept->resolved;
    }
    const bool resolved = GetFieldFromCy(currentTable, token, outTable, outField);
    if (stamp != 0)
        *ioKept = ZqFieldResolution{stamp, currentTable, outTable, outField, resolved};
    return resolved;
}

void GetCyFromField(int16_t table, int16_t field, champoper& outToken)
{
    outToken = champoper{};
    outToken.kind = xcritere;
    int16_t root = 0, first = 0, length = 0;
    int16_t path[5] = {0, 0, 0, 0, 0};
    if (table > 0 && FindSubtableFieldPath(table, field, root, first, path, length)) {
        outToken.SetWord(4, root);
        outToken.SetWord(2, first);
        outToken.SetWord(6, length);
        for (int16_t i = 0; i < length; ++i)
            outToken.SetWord(8 + 2 * i, path[i]);
        return;
    }
    outToken.SetWord(4, table > 0 ? table : 0);
    outToken.SetWord(2, field);
    outToken.SetWord(6, 0);
}

void movecrit(int16_t table, int16_t field, champvar& outValue, VDBLanguageContext* context, bool convert)
{
    if (context == nullptr) {
        outValue.typ = kCV_Undefined;
        outValue.flags = 0;
        return;
    }
    context->GetFieldOfCurrentRecord(table, field, outValue, convert);
}

int16_t SetFieldOfCurrentRecord(int16_t table, int16_t field, const champvar& value, int32_t charIndex, bool unicode,
                                VDBLanguageContext* context)
{
    return context != nullptr ? context->SetFieldOfCurrentRecord(table, field, value, charIndex, unicode) : -1;
}
