// The current user's identity and rights.
#include "app/core/ZqCurrentUser.h"

#include "app/tasks/IZqLoginToken.h"

bool ZqCurrentUser::_NeedsNoLogin() const
{
    return !fDatabaseOpen || fSecurity == nullptr || fSecurity->HasFreeAccess();
}

int32_t ZqCurrentUser::GetUserID() const
{
    if (fToken != nullptr)
        return fToken->GetUserID();
    return _NeedsNoLogin() ? 1 : 0;
}

bool ZqCurrentUser::IsAdministrator() const
{
    return fToken != nullptr ? fToken->IsAdministrator() : _NeedsNoLogin();
}

bool ZqCurrentUser::IsDesigner() const
{
    return fToken != nullptr ? fToken->IsDesigner() : _NeedsNoLogin();
}

int32_t ZqCurrentUser::GetDefaultOwner() const
{
    return fToken != nullptr ? fToken->GetDefaultOwner() : 0;
}

bool ZqCurrentUser::IsInGroup(int32_t inGroup) const
{
    if (inGroup == 0)
        return true;
    return fToken != nullptr ? fToken->IsInGroup(inGroup) : _NeedsNoLogin();
}
