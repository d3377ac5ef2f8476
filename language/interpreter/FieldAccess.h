// Field tokens resolved against the structure, and the fields of the current record read for the
// language.
#pragma once

#include <cstdint>

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;
struct champoper;
class VDBLanguageContext;

// The table and field a field token designates: the token's table (currentTable when the token
// gives 0), then down its subtable path; the innermost table and the last field number. False
// when no table results or a step of the path is not a subtable field.
bool GetFieldFromCy(int16_t currentTable, const champoper& token, int16_t& outTable, int16_t& outField);

// The answer of GetFieldFromCy for one token, kept beside it: taken again while the structure's
// tables stamp and the current table are those it was found with. Only a token without subtable
// path is kept (its answer depends on which tables exist, nothing else).
struct ZqFieldResolution {
    uint32_t stamp = 0;  // none kept
    int16_t currentTable = 0;
    int16_t table = 0;
    int16_t field = 0;
    bool resolved = false;
};

// GetFieldFromCy, with what was kept of the token's last answer (none: as GetFieldFromCy).
bool GetFieldFromCy(int16_t currentTable, const champoper& token, int16_t& outTable, int16_t& outField,
                    ZqFieldResolution* ioKept);

// The field token of a table's field: the table's number, the field and no path; for a field of a
// legacy subtable, the token that reaches it from its root table through the subtable fields.
// With no table (0), table 0.
void GetCyFromField(int16_t table, int16_t field, champoper& outToken);

// Reads the field of the current record of the table in the context's base context. The value is
// undefined (kind 5) when there is no table, context, base context or current record.
void movecrit(int16_t table, int16_t field, champvar& outValue, VDBLanguageContext* context, bool convert);

// Writes the field of the current record of the table: with a character index (1-based, 0 for
// none) only that character. 0, -7 (index out of range), -2 (value refused) or -1 (no current
// record to write).
int16_t SetFieldOfCurrentRecord(int16_t table, int16_t field, const champvar& value, int32_t charIndex, bool unicode,
                                VDBLanguageContext* context);
