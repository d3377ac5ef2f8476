// An application command: what a menu item, a shortcut or the system asks a process to do.
#pragma once

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

struct VZqCommand {
    qov::OsType fCode = 0;     // four characters: 'QUIT', 'COPY' …
    qov::sWORD fMenu = 0;      // the menu number, -1 when no menu carried it
    qov::sLONG fItem = 0;
    qov::VString fText;
};
