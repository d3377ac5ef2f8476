// The JSON cloner that knows the language context and may replace pointers by what they designate.
#pragma once

#include "platform/fundo/json/VJSONCloner.h"

class VDBLanguageContext;

class VJSONClonerZq : public qov::VJSONCloner {
public:
    VJSONClonerZq(VDBLanguageContext* context, bool resolvePointers);

    VDBLanguageContext* GetContext() const { return fContext; }
    bool ResolvesPointers() const { return fResolvePointers; }

private:
    VDBLanguageContext* fContext;
    bool fResolvePointers;
};
