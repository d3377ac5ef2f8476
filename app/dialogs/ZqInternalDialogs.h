// The forms of the internal dialog database (VZqDialog's internal form source, else its internal
// dialog forms), by name.
#pragma once

#include "platform/fundo/strings/VString.h"

class VZqFormDescription;

// Whether the program has its internal dialog forms at all.
bool InternalDialogFormsExist();
bool HasInternalDialogForm(const qov::VString& inName);
// The form by name (a new reference), null when there is none.
VZqFormDescription* RetainInternalDialogForm(const qov::VString& inName);
