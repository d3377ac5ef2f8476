// The regular-expression match command, with the compiled pattern kept for the next call of the
// same process.
#include <map>
#include <mutex>

#include "commands/MathStringDateCommands.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/values/ArrayElements.h"
#include "language/values/ValueAssign.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/intl/VRegexMatcher.h"
#include "platform/fundo/strings/VString.h"

namespace {

// One compiled matcher per language context (its top context: the process). A context that goes
// away leaves its entry behind; an entry is only ever reused for the same pattern, and the table
// is emptied when it grows past a bound, so stale entries cost memory only for a while.
class RegexCache {
public:
    // The matcher of the context for the pattern (a new reference), compiled when the cached one
    // holds another pattern; null when the pattern does not compile.
    qov::VRegexMatcher* Retain(const void* context, const qov::VString& pattern)
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            auto found = fMatchers.find(context);
            if (found != fMatchers.end() && found->second->IsSamePattern(pattern))
                return qov::RetainRefCountable(found->second.Get());
        }
        qov::VRegexMatcher* matcher = nullptr;
        {
            // A pattern that does not compile makes the command answer false, not fail.
            qov::StErrorContextInstaller quiet(false, true);
            matcher = qov::VRegexMatcher::Create(pattern);
        }
        if (matcher == nullptr)
            return nullptr;
        std::lock_guard<std::mutex> lock(fMutex);
        if (fMatchers.size() >= kMaxEntries)
            fMatchers.clear();
        fMatchers[context] = qov::VRefPtr<qov::VRegexMatcher>(matcher);
        return matcher;
    }

private:
    static constexpr size_t kMaxEntries = 1024;
    std::mutex fMutex;
    std::map<const void*, qov::VRefPtr<qov::VRegexMatcher>> fMatchers;
};

RegexCache& RegexGetCache()
{
    static RegexCache* cache = new RegexCache;
    return *cache;
}

// Writes the starts or the lengths of a match into an output argument: an array receives the
// whole match in element 0 and each group after it, a variable the whole match only. Without a
// match (values empty) an array becomes empty and a variable receives 0.
void RegexSetOutput(runtimezqLink& link, int32_t n, const std::vector<int32_t>& values)
{
    if (IsArrayKind(GetParamKind(link, n))) {
        const int32_t count = values.empty() ? 0 : int32_t(values.size()) - 1;
        champvar array;
        if (!ReportDataSourceError(link.fBlock, NewArray(array, kCV_LongArray, 0, count), kCV_LongArray, 62))
            return;
        for (size_t i = 0; i < values.size(); ++i) {
            champvar element;
            element.typ = kCV_LongInt;
            element.flags = 0;
            element.longint = values[i];
            SetArrayCVElem(array, int32_t(i), element);
        }
        SetValueParam(link, n, array);
        DisposeCV(array);
    } else {
        SetLongParam(link, n, values.empty() ? 0 : values[0]);
    }
}

}  // namespace

void do_MatchRegex(runtimezqLink& link)
{
    qov::VString pattern, text;
    GetStringParam(link, 1, pattern);
    GetStringParam(link, 2, text);
    VDBLanguageContext* context = link.GetContext();
    const void* owner = context != nullptr ? static_cast<const void*>(context->GetParentOwner()) : nullptr;
    const auto matcher = qov::VRefPtr<qov::VRegexMatcher>::AdoptRef(RegexGetCache().Retain(owner, pattern));

    if (link.fCount <= 2) {
        bool whole = false;
        if (matcher.Get() != nullptr) {
            qov::StErrorContextInstaller quiet(false, true);
            whole = matcher->Find(text, 1, false) && matcher->GetGroupLength(0) == text.GetLength();
        }
        returnBool(link, whole);
        return;
    }

    const int32_t start = GetLongParam(link, 3);
    auto star = [&](int32_t n) { return IsOperatorArgument(link, n, kOperMultiply); };
    int32_t positionOutput = 0, lengthOutput = 0;
    if (link.fCount >= 4 && !star(4)) {
        positionOutput = 4;
        if (link.fCount >= 5 && !star(5))
            lengthOutput = 5;
    }
    const bool anchored = star(4) || star(5) || star(6);

    bool found = false;
    if (matcher.Get() != nullptr) {
        qov::StErrorContextInstaller quiet(false, true);
        found = matcher->Find(text, start, !anchored);
    }
    std::vector<int32_t> starts, lengths;
    if (found) {
        for (qov::VIndex group = 0; group <= matcher->GetGroupCount(); ++group) {
            starts.push_back(matcher->GetGroupStart(group));
            lengths.push_back(matcher->GetGroupLength(group));
        }
    }
    if (positionOutput != 0)
        RegexSetOutput(link, positionOutput, starts);
    if (lengthOutput != 0)
        RegexSetOutput(link, lengthOutput, lengths);
    returnBool(link, found);
}
ZQ_COMMAND(do_MatchRegex, kSafe);
