// Compiled regular expressions (ICU syntax) searched over toolbox strings.
#pragma once

#include <memory>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"

namespace qov {

class VString;
class VRegexMatcherImpl;

constexpr VError VE_REGEX_SYNTAX = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1800);   // the pattern does not compile
constexpr VError VE_REGEX_FAILED = MAKE_VERROR(kCOMPONENT_TOOLBOX, 1801);   // the search itself failed (limits, bad start)

// A pattern compiled once and searched many times. The results of the last Find (groups) are
// kept in the matcher: a matcher shared between tasks must be used by one task at a time.
// Positions are 1-based and lengths count UTF-16 units.
class VRegexMatcher : public VObject, public IRefCountable {
public:
    // Options of Create.
    enum : uLONG { kOptionNone = 0, kCaseInsensitive = 1, kMultiLine = 2, kDotAll = 4 };

    // A new matcher (a reference for the caller), or null with *outError set (and the error
    // pushed) when the pattern does not compile.
    static VRegexMatcher* Create(const VString& pattern, VError* outError = nullptr, uLONG options = kOptionNone);

    bool IsSamePattern(const VString& pattern) const;
    const VString& GetPattern() const;

    // Searches `text` from `start`. With `continueSearch` the match may begin anywhere at or after
    // start; without it the match must begin at start. False when nothing matches or on error.
    bool Find(const VString& text, VIndex start = 1, bool continueSearch = true, VError* outError = nullptr);
    // Whether the whole text matches.
    bool Matches(const VString& text, VError* outError = nullptr);

    // After a successful Find: groups 1 to GetGroupCount(); group 0 is the whole match. A group
    // that took no part in the match has start 0 and length 0.
    VIndex GetGroupCount() const;
    VIndex GetGroupStart(VIndex group = 0) const;
    VIndex GetGroupLength(VIndex group = 0) const;

private:
    VRegexMatcher();
    ~VRegexMatcher() override;

    std::unique_ptr<VRegexMatcherImpl> fImpl;
};

}  // namespace qov
