// The internal dialog forms of the tests, read from the source tree's resources/dialogs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "forms/description/VZqFormDescription.h"

inline VZqFormDescription* FormFromSources(const qov::VString& inName)
{
    std::ifstream in(std::string(ZQ_DIALOG_FORMS_DIR) + inName.ToUTF8() + ".json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str().empty() ? nullptr : VZqFormDescription::FromJSON(qov::VString(text.str()));
}
