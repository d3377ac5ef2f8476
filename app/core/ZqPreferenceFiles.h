// The user's preference files: their names, and their migration from the versions before.
#pragma once

#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
class VFolder;
}  // namespace qov

// "Zq Preferences v17.ZqPreferences" and "Zq Shortcuts v17.xml".
qov::VString GetZqPreferencesFileName();
qov::VString GetZqShortcutsFileName();

// In the user preferences folder, while the current files are missing: copies the newest older
// preferences file (v16 down to v13) and shortcuts file to the current names, and the folder
// "Favorites v16" to "Favorites v17". The older files stay. Each copy is tried once; a failed copy
// leaves the current file missing (the preferences then start from their defaults).
void MigrateZqPreferenceFiles(const qov::VFolder& inPreferencesFolder);
