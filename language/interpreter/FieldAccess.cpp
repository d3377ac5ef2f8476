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
    int16_t field = token.GetWord(2);
    int16_t pathLength = token.GetWord(6);
    if (pathLength < 0 || pathLength > 5)
        return false;
    // The token's field is the first subtable field; each path entry is a field of the subtable
    // reached so far.
    for (int16_t i = 0; i < pathLength; ++i) {
        const int16_t subtable = structure != nullptr ? structure->GetSubtableOfField(table, field) : 0;
        if (subtable == 0)
            return false;
        table = subtable;
        field = token.GetWord(8 + 2 * i);
    }
    outTable = table;
    outField = field;
    return true;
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
