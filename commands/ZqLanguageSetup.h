// The language as a program runs it: the language object made from the resources folder, with the
// commands of this folder as the implementations of its declarations. The program and the
// developer harness both make theirs here.
#pragma once

#include <string>

namespace qov {
class VLocalizationManager;
}
class VLegacyLanguage;

// The English (United States) localization of a resources folder (a new reference); null when
// the folder has none.
qov::VLocalizationManager* RetainEnglishLanguageLocalizer(const std::string& resourcesFolder);

// A new language object over the resources folder: the prototype file "gram.zqsyntax", its
// keywords and constants, names in the manager's dialect unless english. Null when the resources
// are incomplete. The caller installs it (VLegacyLanguage::Set) and deletes it.
VLegacyLanguage* CreateZqLanguage(qov::VLocalizationManager* manager, bool english, const std::string& resourcesFolder);
