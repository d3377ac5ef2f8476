// The values a worker's message calls its project method with: $0 (the result) first, then the
// parameters. The message keeps them by reference, so that the caller can read the result.
#pragma once

#include "language/values/VLanguageParameterList.h"
#include "platform/fundo/base/VObject.h"

class VZqWorkerParameters : public qov::VObject, public qov::IRefCountable {
public:
    // Takes the values of the list, which is left empty.
    explicit VZqWorkerParameters(VLanguageParameterList& ioValues) { fValues.swap(ioValues); }
    VLanguageParameterList& GetValues() { return fValues; }

private:
    VLanguageParameterList fValues;
};
