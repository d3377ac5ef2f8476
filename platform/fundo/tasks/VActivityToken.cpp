// The list of current activities.
#include "platform/fundo/tasks/VActivityToken.h"

#include <algorithm>
#include <mutex>

namespace qov {

namespace {

std::mutex sLock;

std::vector<const VActivityToken*>& Tokens()
{
    static std::vector<const VActivityToken*> tokens;
    return tokens;
}

}  // namespace

VActivityToken::VActivityToken(const VString& inText) : fText(inText)
{
    std::lock_guard guard(sLock);
    Tokens().push_back(this);
}

VActivityToken::~VActivityToken()
{
    std::lock_guard guard(sLock);
    std::erase(Tokens(), this);
}

std::vector<VString> VActivityToken::GetCurrentActivities()
{
    std::lock_guard guard(sLock);
    std::vector<VString> texts;
    for (const VActivityToken* token : Tokens())
        texts.push_back(token->GetText());
    return texts;
}

}  // namespace qov
