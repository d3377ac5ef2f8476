// The interpreter: execution blocks, call links, the statement loop and the expression evaluator.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <array>
#include <cstring>
#include <vector>

#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/syntax/Formula.h"
#include "language/values/LanguageValue.h"

class VDBLanguageContext;
class VFormContext;
class VZqFormulaBuilder;
class ZqFormulaForm;
class ZqMethodLines;
class VZqMemberFunction;
namespace qov {
class VJSONObject;
class VJSONArray;
class VTask;
}

// The block of one method or formula run.
class calcblock {
public:
    // count -1: no parameters and no result. params holds $0 to $count (may be null).
    calcblock(VDBLanguageContext* context, int32_t count, champvar* params);
    virtual ~calcblock() = default;

    VDBLanguageContext* GetLanguageContext() const { return fContext; }
    calcrec GetCurrentFormula() const { return fFormula; }
    void SetCurrentFormula(calcrec formula) { fFormula = formula; }
    int32_t GetParamCount() const { return fCount; }
    champvar* GetParams() const { return fParams; }
    int16_t GetTableNumber() const { return fTableNumber; }
    void SetTableNumber(int16_t number) { fTableNumber = number; }
    int32_t GetEventCode() const { return fEventCode; }
    void SetEventCode(int32_t code) { fEventCode = code; }
    // The form whose cycle runs the block (not held; none outside a form's cycle): the context's
    // current form when the block was made.
    VFormContext* GetFormContext() const { return fFormContext; }
    bool GetEditRequest() const { return fEditRequest != 0; }
    void SetEditRequest(bool request) { fEditRequest = request ? 1 : 0; }

    // The current block of the current process's context, or none.
    static calcblock* GetCurrent();

private:
    int16_t fTableNumber = 0;
    int32_t fEventCode = 0;
    calcrec fFormula = nullptr;
    int32_t fCount;
    champvar* fParams;
    uint8_t fEditRequest = 0;
    VDBLanguageContext* fContext;
    VFormContext* fFormContext = nullptr;
};

struct VZqAttributedValue;
class VZqVariables;

// What the statement loop learnt of one line of the running method: whether it is the update
// "v := v + x" of a variable by a variable or a number, and the variables' records once found.
// Records stay valid for the whole run: the tables of the run's scopes live at least as long, and
// a table never frees a variable it indexes.
// What a line shows of itself whatever the run: kept with the method between runs.
struct ZqLineTraits {
    enum : uint8_t { kUnknown = 0, kGeneral = 1, kUpdate = 2 };
    uint8_t shape = kUnknown;
    // How the line reads as a statement, once the evaluator has run it as one.
    enum : uint8_t { kStatementUnknown = 0, kStatementPlain = 1, kStatementMember = 2, kStatementPointer = 3 };
    uint8_t statement = kStatementUnknown;
    uint8_t firstKind = 0;  // the kind of the line's first token
    uint8_t targetScope = 0;
    uint8_t operandScope = 0;
    bool operandIsConstant = false;
    double constant = 0;
    int16_t targetAt = 0;   // position of the target's token in the line
    int16_t operandAt = 0;  // position of the operand's token
};

struct ZqLineShape : ZqLineTraits {
    bool firstKnown = false;
    VZqAttributedValue* target = nullptr;
    VZqVariables* targetTable = nullptr;
    VZqAttributedValue* operand = nullptr;
    // The process and local variables the line reads or assigns by name, found on first use: each
    // by the position just after its token. Only records the table indexes are kept, so they stay
    // valid for the run. They are held by the call link, from the line's first kept variable on
    // (slotBlock), so that lines without variables cost a run nothing.
    struct Slot {
        int16_t at = -1;
        VZqAttributedValue* record = nullptr;
        VZqVariables* table = nullptr;
    };
    static constexpr int kSlotCount = 6;
    int32_t slotBlock = -1;
    uint8_t slotCount = 0;
    // The line's execution form, once taken (one reference, given back by the call link).
    ZqFormulaForm* form = nullptr;
};

// One open construct of the statement loop.
struct ZqLoopFrame {
    int16_t line = 0;
    // The keyword that opened the frame (While, Repeat, For, For each or Use): only its own closer
    // ends it.
    uint8_t opener = 0;
    uint8_t name[256] = {0};
    uint8_t scope = 0;
    uint8_t started = 0;
    double step = 1.0;
    double end = 0.0;
    // For: the step rounded for an integer counter, once it is first needed.
    enum : uint8_t { kStepUnknown = 0, kStepKnown = 1, kStepNone = 2 };
    uint8_t integerStepState = kStepUnknown;
    int64_t integerStep = 0;
    // For each: the subject and the position of the next element.
    qov::VJSONObject* object = nullptr;
    qov::VJSONArray* collection = nullptr;
    int32_t next = 0;
    int32_t last = -1;
    bool hasIterator = false;
    bool firstPass = true;
    calcrec condition = nullptr;
    uint8_t whileFlag = 1;
    // For: the loop variable's record, found at the first End for.
    VZqAttributedValue* record = nullptr;
    VZqVariables* table = nullptr;
    // Use: the shared object or collection it locks.
    qov::VJSONObject* usedObject = nullptr;
    qov::VJSONArray* usedCollection = nullptr;
};

// Whether runs keep what they learn of their lines from pass to pass (the lines' shapes and
// statement forms, the records of the variables they name, a counted loop's counter): the
// execution form, with the evaluator's shortcuts for arithmetic on numbers. With ZQ_EXECUTION_FORM=off
// in the environment every line is read from its tokens, every variable found by name each time and
// every operator taken from the operator table, which gives the same results, only slower.
inline bool ZqExecutionFormEnabled()
{
    static const bool enabled = [] {
        const char* setting = std::getenv("ZQ_EXECUTION_FORM");
        return setting == nullptr || std::strcmp(setting, "off") != 0;
    }();
    return enabled;
}

// The call link of one interpreted method run.
class cctLink {
public:
    cctLink(VDBLanguageContext* context, calcblock* block, const std::vector<calcrec>* lines);
    ~cctLink();

    VDBLanguageContext* fContext;
    int32_t fLineNumber = 0;
    int16_t fPosition = 0;
    calcrec fLine = nullptr;
    champvar fResult;
    champoper fToken;
    const std::vector<calcrec>* fLines;
    int32_t fLineCount;
    int16_t fTableNumber;
    int32_t fEventCode;
    champvar* fParams;
    int32_t fParamCount;
    calcblock* fBlock;
    std::vector<ZqLoopFrame> fFrames;
    std::vector<ZqLineShape> fShapes;  // by line, made as lines run
    ZqMethodLines* fKnown = nullptr;   // what earlier runs learnt of the lines (one reference)
    // Found once per run (the run stays on its task): the top context, which holds the pending
    // error, and the lowest address an expression may start at (none when the task's stack bounds
    // are unknown: each expression asks the task then).
    VDBLanguageContext* fTop = nullptr;
    const char* fStackFloor = nullptr;
    // The task the run runs on (its starter may know it: then the run does not ask again).
    qov::VTask* fTask = nullptr;
    std::vector<std::array<ZqLineShape::Slot, ZqLineShape::kSlotCount>> fSlotBlocks;  // the lines' kept variables
    VZqFormulaBuilder* fSQL = nullptr;
    bool fFirstSQLLine = false;
};

// Runs the lines of the link from line 1; the pending error code when the loop ends.
int16_t cct_interpreted(cctLink& link);
void testeditproc(cctLink* link);
int16_t l_syntax(int16_t code, int32_t line, cctLink* link);
int16_t getprochaineval(champvar& value, cctLink* link);
void LaunchBeginOrEndSQL(bool begin, cctLink* link);

// The evaluator of one formula.
class calculLink {
public:
    calculLink(cctLink* link, calcrec formula);
    calculLink(calcblock* block, calcrec formula);
    calculLink(const calculLink&) = delete;
    calculLink& operator=(const calculLink&) = delete;
    virtual ~calculLink();

    // With a value: evaluates the formula into it. Without: runs it as a statement.
    int16_t Execute(champvar* value);
    void GetConstanteValue(const champoper& token, champvar& value);

    VDBLanguageContext* GetContext() const
    {
        return fLink != nullptr ? fLink->fContext : fBlock->GetLanguageContext();
    }
    calcblock* GetBlock() const { return fBlock; }
    int16_t GetPosition() const { return fPosition; }
    void SetPosition(int16_t position) { fPosition = position; }
    calcrec GetFormula() const { return fFormula; }
    cctLink* GetCallLink() const { return fLink; }
    // The process's pending error, held by its top context (found once per run for a method's
    // lines).
    int16_t GetPendingError() const
    {
        VDBLanguageContext* top =
            fLink != nullptr && fLink->fTop != nullptr ? fLink->fTop : GetContext()->GetParentOwner();
        return top->GetErrorAsTop();
    }

    void nextchamp();
    void peekchamp(champoper& token);
    // The kind of the next token, without reading it.
    uint8_t PeekKind();
    // The next token, without reading it: the line's own record of it when the line's tokens were
    // read once, else a copy made in spare.
    const champoper& PeekToken(champoper& spare);

    int16_t fPosition = 0;
    int16_t fLastPosition = 0;
    // The length of the formula's token stream, read once: the evaluator walks the stream itself.
    int16_t fStreamLength = 0;
    int16_t fPeekPosition = -1;
    uint8_t fPeekKind = 0;
    champoper fBuffer;
    const champoper* fToken = &fBuffer;
    int16_t fTableNumber = 0;
    int32_t fEventCode = 0;
    calcrec fFormula;
    int16_t fParamCount = 0;
    champvar* fParams = nullptr;
    calcblock* fBlock;
    uint8_t fTargetMode = 0;
    uint8_t fStoppedAtMember = 0;
    uint8_t fStoppedAtAssignment = 0;
    champoper fStopToken;
    uint8_t fStoppedOnSemicolon = 0;
    uint8_t fStoppedOnParen = 0;
    // Set while the target of a pointer assignment is read: its last "->" is left to the statement.
    uint8_t fPointerTarget = 0;
    cctLink* fLink = nullptr;
    // What the run keeps of this formula when it is the running method's current line, or none.
    ZqLineShape* fShape = nullptr;
    // The formula's tokens read once (the call link's, borrowed for the line), or none: then each
    // token is read from the formula as it comes.
    ZqFormulaForm* fForm = nullptr;
};

int16_t calcul_subexpress(champvar& result, calculLink* link, bool stopAtAssignment, bool* operandRead = nullptr);
int16_t adjustetype(champvar& target, champvar& value, calculLink* link);
void syntax(int16_t code, calculLink* link);
void syntax(int16_t code, calcblock* block);

// Calls a command (or, with number -1, a member function of a collection) whose arguments follow
// at the evaluator's position.
void calcul_subanalyse(int16_t command, champvar& result, calcblock* block, calculLink* link,
                       const struct VZqArrayMemberFunction* member, qov::VJSONArray* collection);
// Calls a member function held by an object's property (object given) or by a collection, whose
// arguments follow at the evaluator's position.
void calcul_subanalyse_member(champvar& result, calculLink* link, const VZqMemberFunction& function,
                              qov::VJSONObject* object, qov::VJSONArray* collection);
void errsyntax(calculLink* link, const std::vector<uint8_t>& types);

// Language values and JSON values of objects and collections.
namespace qov {
class VJSONValue;
}
bool ZqCVToJSONValue(const champvar& value, qov::VJSONValue& json);
void ZqJSONValueToCV(const qov::VJSONValue& json, champvar& value, bool unicode);
