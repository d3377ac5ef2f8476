// Texts that name themselves, "[list/item]" and "[key]", so that a transcript tells which text an
// alert showed.
#pragma once

#include <string>

#include "language/text/LegacyInterface.h"

class NamingTexts : public IZqStringLocalizer {
public:
    bool GetListString(int32_t list, int32_t item, qov::VString& outString) override
    {
        outString = qov::VString(("[" + std::to_string(list) + "/" + std::to_string(item) + "]").c_str());
        return true;
    }
    bool LocalizeKey(const qov::VString& key, qov::VString& outString) override
    {
        outString = qov::VString("[") + key + qov::VString("]");
        return true;
    }
};
