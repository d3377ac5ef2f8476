// A project method of a database's method list, as the language context runs it.
#pragma once

#include <cstdint>

namespace qov {
class VString;
}

// The method list's entry (resources/methods) implements it; the binding reads only these.
class IDBMethodInfo {
public:
    // The id its tokens are stored under.
    virtual int32_t GetMethodID() const = 0;
    virtual void GetMethodName(qov::VString& outName) const = 0;
    virtual bool IsMethodTrashed() const = 0;
    // Whether the method runs on the server when its database is a client of one.
    virtual bool IsExecutedOnServer() const { return false; }

protected:
    ~IDBMethodInfo() = default;
};
