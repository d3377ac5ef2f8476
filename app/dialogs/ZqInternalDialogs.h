// The forms of the internal dialog database (VZqDialog::GetInternalDialogForms), by name.
#pragma once

#include "platform/fundo/strings/VString.h"

class VZqFormDescription;

bool HasInternalDialogForm(const qov::VString& inName);
// The form by name (a new reference), null when there is none.
VZqFormDescription* RetainInternalDialogForm(const qov::VString& inName);
