#include "platform/fundo/intl/VRegexMatcher.h"

#include <unicode/uregex.h>

#include <vector>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

class VRegexMatcherImpl {
public:
    ~VRegexMatcherImpl()
    {
        if (fRegex)
            uregex_close(fRegex);
    }
    URegularExpression* fRegex = nullptr;
    VString fPattern;
    VString fText;  // the searched text: ICU keeps a pointer to it until the next search
    std::vector<std::pair<VIndex, VIndex>> fGroups;  // start (1-based, 0 when absent), length

    // Gives the text to the expression (kept in fText for as long as ICU points into it).
    UErrorCode BeginSearch(const VString& inText)
    {
        fText = inText;
        UErrorCode status = U_ZERO_ERROR;
        uregex_setText(fRegex, fText.GetCPointer(), fText.GetLength(), &status);
        return status;
    }

    // After a search: a failure is raised; a match has its groups recorded.
    bool EndSearch(bool inFound, UErrorCode inStatus, VError* outError)
    {
        if (U_FAILURE(inStatus)) {
            if (outError)
                *outError = VE_REGEX_FAILED;
            vThrowError(VE_REGEX_FAILED);
            return false;
        }
        if (inFound) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t groups = uregex_groupCount(fRegex, &status);
            for (int32_t g = 0; g <= groups && U_SUCCESS(status); ++g) {
                int32_t s = uregex_start(fRegex, g, &status);
                int32_t e = uregex_end(fRegex, g, &status);
                fGroups.emplace_back(s < 0 ? 0 : s + 1, s < 0 ? 0 : e - s);
            }
        }
        return inFound;
    }
};

VRegexMatcher::VRegexMatcher() : fImpl(std::make_unique<VRegexMatcherImpl>()) {}

VRegexMatcher::~VRegexMatcher() = default;

VRegexMatcher* VRegexMatcher::Create(const VString& pattern, VError* outError, uLONG options)
{
    uint32_t flags = 0;
    if (options & kCaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & kMultiLine)
        flags |= UREGEX_MULTILINE;
    if (options & kDotAll)
        flags |= UREGEX_DOTALL;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    URegularExpression* regex = uregex_open(pattern.GetCPointer(), pattern.GetLength(), flags, &parseError, &status);
    if (U_FAILURE(status)) {
        if (regex)
            uregex_close(regex);
        if (outError)
            *outError = VE_REGEX_SYNTAX;
        vThrowError(VE_REGEX_SYNTAX, pattern);
        return nullptr;
    }
    VRegexMatcher* matcher = new VRegexMatcher();
    matcher->fImpl->fRegex = regex;
    matcher->fImpl->fPattern = pattern;
    if (outError)
        *outError = VE_OK;
    return matcher;
}

bool VRegexMatcher::IsSamePattern(const VString& pattern) const
{
    return fImpl->fPattern.EqualToStringRaw(pattern);
}

const VString& VRegexMatcher::GetPattern() const
{
    return fImpl->fPattern;
}

bool VRegexMatcher::Find(const VString& text, VIndex start, bool continueSearch, VError* outError)
{
    fImpl->fGroups.clear();
    if (outError)
        *outError = VE_OK;
    if (start < 1 || start > text.GetLength() + 1) {
        if (outError)
            *outError = VE_REGEX_FAILED;
        return false;
    }
    UErrorCode status = fImpl->BeginSearch(text);
    bool found = false;
    if (U_SUCCESS(status)) {
        if (continueSearch) {
            found = uregex_find(fImpl->fRegex, start - 1, &status) != 0;
        } else {
            // Anchored at start, but free to end anywhere: lookingAt on the region from start.
            uregex_setRegion(fImpl->fRegex, start - 1, fImpl->fText.GetLength(), &status);
            found = U_SUCCESS(status) && uregex_lookingAt(fImpl->fRegex, -1, &status) != 0;
        }
    }
    return fImpl->EndSearch(found, status, outError);
}

bool VRegexMatcher::Matches(const VString& text, VError* outError)
{
    fImpl->fGroups.clear();
    if (outError)
        *outError = VE_OK;
    UErrorCode status = fImpl->BeginSearch(text);
    bool found = U_SUCCESS(status) && uregex_matches(fImpl->fRegex, 0, &status) != 0;
    return fImpl->EndSearch(found, status, outError);
}

VIndex VRegexMatcher::GetGroupCount() const
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = uregex_groupCount(fImpl->fRegex, &status);
    return U_SUCCESS(status) ? n : 0;
}

VIndex VRegexMatcher::GetGroupStart(VIndex group) const
{
    return (group >= 0 && size_t(group) < fImpl->fGroups.size()) ? fImpl->fGroups[size_t(group)].first : 0;
}

VIndex VRegexMatcher::GetGroupLength(VIndex group) const
{
    return (group >= 0 && size_t(group) < fImpl->fGroups.size()) ? fImpl->fGroups[size_t(group)].second : 0;
}

}  // namespace qov
