// The program's internal resources compiled into it: the numbered menus ("menus/<file name>").
#pragma once

#include "platform/fundo/strings/VString.h"

struct ZqInternalResource {
    const char* fName;
    const char* fText;   // UTF-8
};

// The table, ended by a null name.
extern const ZqInternalResource kZqInternalResources[];

// The text of a resource by its name; false when there is none.
bool GetZqInternalResource(const char* inName, qov::VString& outText);
