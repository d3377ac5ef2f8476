// The execution form of a tokenised formula: its tokens read once, by position, with real constants
// converted, so that the evaluator does not decode the stored tokens at each pass. The token form
// stays the formula; this is only kept beside it and made again when the formula's tokens change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/Interpreter.h"
#include "language/syntax/Formula.h"
#include "platform/fundo/strings/VString.h"

class ZqFormulaForm {
public:
    // The form of a formula, found among this thread's forms when the formula still holds the
    // tokens it was made from, else made; null for a formula without tokens. The caller holds one
    // reference.
    static ZqFormulaForm* Get(calcrec formula);

    ZqFormulaForm(const ZqFormulaForm&) = delete;
    ZqFormulaForm& operator=(const ZqFormulaForm&) = delete;

    void Retain() { ++fRefs; }
    void Release()
    {
        if (--fRefs == 0)
            delete this;
    }

    int16_t GetLength() const { return fLength; }
    // The position after the token that starts at position; 0 where no token was read there.
    int16_t NextAt(int16_t position) const { return fEntries[size_t(position)].next; }
    // The token that starts at position in its record form (a real constant's value as a double).
    const champoper& RecordAt(int16_t position) const { return fRecords[size_t(fEntries[size_t(position)].record)]; }
    // Whether the formula holds the tokens the form was made from.
    bool Matches(calcrec formula) const;
    // The name a token of the form carries (a method's, a member's), made once; none for a token
    // that is not one of the form's records.
    const qov::VString* NameOf(const champoper& token);
    // What is kept of the table and field a field token of the form designates; none for a token
    // that is not one of the form's records.
    ZqFieldResolution* FieldResolutionOf(const champoper& token);

private:
    explicit ZqFormulaForm(calcrec formula);
    ~ZqFormulaForm() = default;

    struct Entry {
        int16_t next = 0;
        int16_t record = 0;
    };
    uint32_t fRefs = 1;
    int16_t fLength = 0;
    std::vector<uint8_t> fStream;   // the tokens it was made from
    std::vector<Entry> fEntries;    // by position in the stream
    std::vector<champoper> fRecords;
    std::vector<std::unique_ptr<qov::VString>> fNames;  // by record, made when asked
    std::vector<ZqFieldResolution> fFields;             // by record, made when asked
};

// What the runs of a method learnt of its lines, kept for its next runs on this thread: each line's
// form, the kind of its first token, its statement form and its update shape (never the records
// of its variables, which belong to one run). What was learnt of a line is only taken back after
// the line's tokens were compared with its form's, so that an edited line is learnt again.
class ZqMethodLines {
public:
    // The lines kept for a method (found by the address of its lines), made empty the first time;
    // the caller holds one reference.
    static ZqMethodLines* Get(const std::vector<calcrec>* lines);

    ZqMethodLines(const ZqMethodLines&) = delete;
    ZqMethodLines& operator=(const ZqMethodLines&) = delete;

    void Retain() { ++fRefs; }
    void Release()
    {
        if (--fRefs == 0)
            delete this;
    }

    // Gives a run's record of a line (index from 0) that the run has not read yet what was learnt
    // of the line, when its tokens are those it was learnt from; false, with nothing given,
    // otherwise.
    bool Recall(size_t index, calcrec line, ZqLineShape& shape) const;
    // Keeps what a run's record of a line holds (its form, first kind, statement form and update
    // shape), once the run knows the line's first kind.
    void Learn(size_t index, const ZqLineShape& shape);

private:
    explicit ZqMethodLines(size_t count) : fLines(count) {}
    ~ZqMethodLines();
    void Resize(size_t count);

    struct Line {
        ZqFormulaForm* form = nullptr;  // one reference; none for a line without tokens
        bool known = false;
        ZqLineTraits traits;
    };
    uint32_t fRefs = 1;
    std::vector<Line> fLines;
};
