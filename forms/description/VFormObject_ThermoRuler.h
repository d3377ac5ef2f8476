// The thermometer object of a form: a bar whose value is its variable's, with its own maximum and
// an indeterminate mode (a bar that only says "working").
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VFormObject_ThermoRuler : public qov::VObject {
public:
    explicit VFormObject_ThermoRuler(const qov::VString& inName, const qov::VString& inVariable)
        : fName(inName), fVariable(inVariable)
    {
    }

    const qov::VString& GetName() const { return fName; }
    const qov::VString& GetVariable() const { return fVariable; }
    void SetMax(int32_t inMax) { fMax = inMax; }
    int32_t GetMax() const { return fMax; }
    void SetMin(int32_t inMin) { fMin = inMin; }
    int32_t GetMin() const { return fMin; }
    void SetIndeterminate(bool inIndeterminate) { fIndeterminate = inIndeterminate; }
    bool IsIndeterminate() const { return fIndeterminate; }

private:
    qov::VString fName;
    qov::VString fVariable;
    int32_t fMin = 0;
    int32_t fMax = 100;
    bool fIndeterminate = false;
};
