#include "resources/internal/ZqInternalResources.h"

#include <cstring>

bool GetZqInternalResource(const char* inName, qov::VString& outText)
{
    for (const ZqInternalResource* res = kZqInternalResources; res->fName != nullptr; ++res) {
        if (std::strcmp(res->fName, inName) == 0) {
            outText = qov::VString(res->fText);
            return true;
        }
    }
    return false;
}
