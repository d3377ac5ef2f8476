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
void MakeEmptyRow(const TableDef& inTable, RowValues& outRow);
void CopyRow(const RowValues& inRow, RowValues& outRow);
// Brings a row read from an older layout to the table's field count.
void FitRow(const TableDef& inTable, RowValues& ioRow);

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
