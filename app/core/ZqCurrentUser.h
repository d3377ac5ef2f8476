// Who the current process acts for: the user of its login token. A process without a token is
// the user only where the database asks no login (no database, no security, free access);
// anywhere else it is nobody: user 0, neither administrator nor designer, in no group.
#pragma once

#include <cstdint>

#include "platform/fundo/strings/VString.h"

class IZqLoginToken;

// The security of the open database as the application asks it.
class IZqSecurityManager {
public:
    virtual ~IZqSecurityManager() = default;
    // Every process acts as the designer without logging in.
    virtual bool HasFreeAccess() const = 0;
    virtual bool GetUserName(int32_t inUserID, qov::VString& outName) const = 0;
};

// The answers for a token (null for none), with the open database's security (null for none).
struct ZqCurrentUser {
    IZqLoginToken* fToken = nullptr;
    bool fDatabaseOpen = false;
    const IZqSecurityManager* fSecurity = nullptr;

    int32_t GetUserID() const;
    bool IsAdministrator() const;
    bool IsDesigner() const;
    int32_t GetDefaultOwner() const;
    bool IsInGroup(int32_t inGroup) const;

private:
    bool _NeedsNoLogin() const;
};
