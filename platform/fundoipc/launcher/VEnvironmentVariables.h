// Environment variables handed to a launched program: names and values, names compared exactly.
#pragma once

#include <map>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

// Names are case-sensitive, as the system's are, so they are compared code unit by code unit and
// never through the collation.
class VEnvironmentVariables : public VObject {
public:
    struct NameLess {
        bool operator()(const VString& a, const VString& b) const { return a.CompareToStringRaw(b) == CR_SMALLER; }
    };
    using Map = std::map<VString, VString, NameLess>;

    // Replaces an earlier value of the same name.
    void SetVariable(const VString& inName, const VString& inValue) { fVariables[inName] = inValue; }
    bool GetVariable(const VString& inName, VString& outValue) const
    {
        auto found = fVariables.find(inName);
        if (found == fVariables.end())
            return false;
        outValue = found->second;
        return true;
    }
    bool HasVariable(const VString& inName) const { return fVariables.count(inName) != 0; }
    void RemoveVariable(const VString& inName) { fVariables.erase(inName); }
    void Clear() { fVariables.clear(); }
    bool IsEmpty() const { return fVariables.empty(); }
    VIndex GetCount() const { return VIndex(fVariables.size()); }
    const Map& GetVariables() const { return fVariables; }

private:
    Map fVariables;
};

}  // namespace qov
