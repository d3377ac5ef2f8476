// The interface through which error texts and keyed strings of a component are localised.
#pragma once

#include "platform/fundo/base/VError.h"

namespace qov {

class VString;
class VValueBag;

// A localizer answers the texts of one or more error components. The toolbox keeps no reference
// on it: whoever registers one unregisters it before destroying it.
class ILocalizer {
public:
    virtual ~ILocalizer() = default;

    // The dialect the texts are in; 0 when the localizer does not say.
    virtual sLONG GetLocalizationLanguage() = 0;
    // The message of an error code, before its parameters are substituted; false when unknown.
    virtual bool LocalizeErrorMessage(VError inError, VString& outMessage) = 0;
    virtual bool LocalizeStringWithKey(const VString& inKey, VString& outString) = 0;
    virtual bool LocalizeStringWithDotStringsKey(const VString& inKey, VString& outString) = 0;
    // A new reference on the bag of a string group, or null.
    virtual VValueBag* RetainGroupBag(const VString& inGroupID) = 0;
};

}  // namespace qov
