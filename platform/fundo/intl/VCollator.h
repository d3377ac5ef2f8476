// Collation of texts for one dialect: order, equality, search and the "@" wildcard comparison.
#pragma once

#include <memory>
#include <string>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VStringTypes.h"

namespace qov {

class VString;
class VCollatorImpl;

// Compares texts by the collation of a dialect. "Diacritical" false compares base letters only
// (case and accents ignored); true makes case and accents count. Characters the collation treats
// as absent (invisible format characters such as U+0602, most control characters) are ignored in
// both modes. Positions are 1-based; lengths count UTF-16 units.
//
// A collator is immutable once made and may be used from any thread. Opening one is expensive, so
// Create() hands out one shared collator per dialect.
class VCollator : public VObject, public IRefCountable {
public:
    // The shared collator of a dialect (a new reference). Unknown dialects get the root collation.
    static VCollator* Create(DialectCode dialect);

    DialectCode GetDialectCode() const { return fDialect; }
    // The character that stands for any run of characters in the like comparisons.
    UniChar GetWildChar() const { return UniChar('@'); }

    CompareResult CompareString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                                bool diacritical) const;
    bool EqualString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2, bool diacritical) const;
    CompareResult CompareString(const VString& text1, const VString& text2, bool diacritical) const;
    bool EqualString(const VString& text1, const VString& text2, bool diacritical) const;

    // The text against a pattern in which the wild character stands for any run of characters.
    // When they do not match, the order is that of the text against the pattern read with the wild
    // character sorting after every other character.
    bool EqualString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                          bool diacritical) const;
    CompareResult CompareString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                     VIndex patternLength, bool diacritical) const;
    bool EqualString_Like(const VString& text, const VString& pattern, bool diacritical) const;
    CompareResult CompareString_Like(const VString& text, const VString& pattern, bool diacritical) const;

    // Whether the text begins (ends) with the other; the length of the text's part that matched.
    bool BeginsWithString(const UniChar* text, VIndex textLength, const UniChar* prefix, VIndex prefixLength,
                          bool diacritical, VIndex* outMatchedLength = nullptr) const;
    bool EndsWithString(const UniChar* text, VIndex textLength, const UniChar* suffix, VIndex suffixLength,
                        bool diacritical, VIndex* outMatchedLength = nullptr) const;
    // The 1-based position of the first match at or after `start`, 0 when none. An empty pattern
    // matches at `start`.
    VIndex FindString(const UniChar* text, VIndex textLength, VIndex start, const UniChar* pattern,
                      VIndex patternLength, bool diacritical, VIndex* outMatchedLength = nullptr) const;

    // A hash that is equal for texts that EqualString(…, false) finds equal.
    uLONG GetHashValue(const UniChar* text, VIndex length) const;
    // A byte key whose memcmp order is this collator's order (for indexes).
    void GetSortKey(const UniChar* text, VIndex length, bool diacritical, std::string& outKey) const;

    // Whether the plain-ASCII shortcuts give the same answers as the full collation for this
    // dialect (false when its tailoring changes ASCII letters, as some languages' contractions do).
    bool HasASCIIShortcuts() const;

private:
    explicit VCollator(DialectCode dialect);
    ~VCollator() override;

    DialectCode fDialect;
    std::unique_ptr<VCollatorImpl> fImpl;
};

}  // namespace qov
