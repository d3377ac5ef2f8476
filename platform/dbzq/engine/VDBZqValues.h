// Field values of records: rows of values, their kinds, and the one comparator used by indexes, sorts and queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dbzq/DBZqTypes.h"
#include "platform/dbzq/engine/VDBZqStructure.h"
#include "platform/fundo/values/VValueSingle.h"

namespace qov {
class VCollator;
class VIntlMgr;
}  // namespace qov

namespace dbzq {

// The values of one record, position n − 1 for field n. A null field holds a value whose IsNull is true.
using RowValues = std::vector<std::unique_ptr<qov::VValueSingle>>;

qov::VValueSingle* NewFieldValue(const FieldDef& inField);   // a null value of the field's kind
// The value a row keeps for the field in the slot: the slot's own when it is of the object
// NewFieldValue makes for the field (its content left as it is, a text's buffer kept for the
// next text), a new null one put there otherwise.
qov::VValueSingle& FieldValueSlot(const FieldDef& inField, std::unique_ptr<qov::VValueSingle>& ioSlot);
// Makes ioRow the table's row of null values, reusing the value objects it holds where it can:
// rows are made by the hundred thousand, and an allocation per field would cost more than the rest.
void MakeEmptyRow(const TableDef& inTable, RowValues& ioRow);
// Lets go of what a row kept for reuse would hold on to needlessly: blobs, and long texts' buffers.
void TrimRowForReuse(RowValues& ioRow);
void CopyRow(const RowValues& inRow, RowValues& outRow);
// Brings a row read from an older layout to the table's field count.
void FitRow(const TableDef& inTable, RowValues& ioRow);

// A row packed in one run of bytes, the form uncommitted work keeps its rows in: a bulk load holds
// a million of them, and a value object per field would cost an allocation each. The values take
// the store's forms (integers, dates and durations as 64-bit numbers, reals as doubles, texts as
// UTF-16, blobs as bytes), so that a value reads back from a pending row exactly as it will from
// the store once committed. In memory only, native byte order:
//   uint32 field count, then per field a tag byte (PackedValue::Tag) and its payload:
//   integer or real: 8 bytes; text: padding to 4, uint32 length in UTF-16 units, the units;
//   blob: padding to 4, uint32 size, the bytes. Null has no payload.
// Padding is counted from the row's first byte, which must be 8-aligned.
struct PackedValue {
    enum Tag : qov::uBYTE { kNull = 0, kInteger = 1, kReal = 2, kText = 3, kBlob = 4 };
    Tag fTag = kNull;
    qov::sLONG8 fInteger = 0;
    double fReal = 0;
    const void* fData = nullptr;   // text units or blob bytes, inside the packed row
    qov::uLONG fSize = 0;          // UTF-16 units for a text, bytes for a blob
};

size_t PackedRowSize(const RowValues& inRow);
// Writes PackedRowSize(inRow) bytes at outBytes (8-aligned).
void PackRow(const RowValues& inRow, qov::uBYTE* outBytes);

// Reads a packed row's values in field order.
class PackedRowReader {
public:
    explicit PackedRowReader(const qov::uBYTE* inBytes);
    qov::uLONG Count() const { return fCount; }
    bool Next(PackedValue& outValue);   // false past the last field

private:
    const qov::uBYTE* fBase;
    size_t fOffset = 4;
    qov::uLONG fCount = 0;
    qov::uLONG fRead = 0;
};

// Sets a value of the field's kind from its packed form.
void UnpackValue(const PackedValue& inValue, qov::VValueSingle& ioValue);
// The row's values fitted to the table (fields the row lacks are null).
void UnpackRow(const TableDef& inTable, const qov::uBYTE* inBytes, RowValues& outRow);
// One field's value (null when the row predates the field).
void UnpackField(const qov::uBYTE* inBytes, qov::sLONG inFieldNum, qov::VValueSingle& ioValue);

// Order of texts and values under the base's collation. Texts ignore case and accents unless
// diacritical; nulls come before every value.
class VDBZqComparator {
public:
    explicit VDBZqComparator(qov::VIntlMgr* inIntlMgr);
    ~VDBZqComparator();
    VDBZqComparator(const VDBZqComparator&) = delete;
    VDBZqComparator& operator=(const VDBZqComparator&) = delete;

    qov::VIntlMgr* GetIntlMgr() const { return fIntlMgr; }
    qov::VCollator* GetCollator() const { return fCollator; }
    qov::UniChar GetWildChar() const;

    int CompareTexts(const qov::UniChar* a, qov::VIndex lenA, const qov::UniChar* b, qov::VIndex lenB,
                     bool inDiacritical) const;
    // -1, 0, 1. Values of different kinds compare as numbers, or as texts when one is a text.
    int Compare(const qov::VValueSingle* a, const qov::VValueSingle* b, bool inDiacritical = false) const;
    bool EqualLike(const qov::VString& inText, const qov::VString& inPattern, bool inDiacritical) const;
    bool ContainsKeyword(const qov::VString& inText, const qov::VString& inWord, bool inDiacritical) const;
    // Whether a field value satisfies a comparison with a query value (already of the field's kind,
    // except for the keyword comparison which takes a text).
    bool Match(const qov::VValueSingle* inFieldValue, DBZq_Comparison inComparison, const qov::VValueSingle& inValue,
               bool inDiacritical) const;
    // A byte key whose memcmp order is Compare's order for texts (sorting large selections).
    void GetTextSortKey(const qov::VString& inText, bool inDiacritical, std::string& outKey) const;

private:
    qov::VIntlMgr* fIntlMgr;    // one reference
    qov::VCollator* fCollator;  // one reference
};

}  // namespace dbzq
