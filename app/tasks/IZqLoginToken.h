// The identity a process acts under, as the database's security established it at login.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"

class IZqLoginToken : public qov::IRefCountable {
public:
    virtual int32_t GetUserID() const = 0;
    virtual bool IsAdministrator() const = 0;
    virtual bool IsDesigner() const = 0;
    virtual int32_t GetDefaultOwner() const = 0;
    virtual bool IsInGroup(int32_t inGroup) const = 0;
};
