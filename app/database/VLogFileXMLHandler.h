// Reads how the last run of a maintenance operation ended from its XML log: the "stop_timer"
// elements of the root "verifylog", with "time", "success" and "user_canceled". Every other element
// is skipped with its content.
#pragma once

#include "platform/fundo/base/VObject.h"
#include "platform/markon/xml/IXMLHandler.h"

namespace qov {
class VValueBag;
}

class VLogFileXMLHandler : public qov::VObject, public qov::IXMLHandler {
public:
    // The values read go into the bag ("time", "success", "user_canceled"), not owned.
    explicit VLogFileXMLHandler(qov::VValueBag* inBag) : fBag(inBag) {}

    qov::IXMLHandler* StartElement(const qov::VString& inElementName) override;
    void SetAttribute(const qov::VString& inName, const qov::VString& inValue) override;

    // A "time" was read (an operation ran), a "success" was read (its outcome is known).
    bool FoundOperation() const { return fOperationFound; }
    bool FoundOutcome() const { return fOutcomeFound; }

private:
    qov::VValueBag* fBag;
    bool fOperationFound = false;
    bool fOutcomeFound = false;
    bool fInStopTimer = false;
};
