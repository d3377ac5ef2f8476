// The About box: the program's name and version.
#pragma once

#include "platform/fundo/strings/VString.h"

// What the box shows; the application gives it at its start.
void SetAboutBoxText(const qov::VString& inProductName, const qov::VString& inVersion);
// Shows the box ("About" and the product name as its title, the localized "AboutBox" text with
// the name and the version) until the user closes it.
void apple_ausujet();
