// The keyboard manager of the application: which keyboard layout goes with which dialect, and
// whether the input source follows the dialect. Read at start from "KeyboardMapping.xml" of the
// resources or the extensions folder:
//
//   <KeyboardMapping>
//     <ForceDialect>1041</ForceDialect>
//     <Enable_Keyboard_Switching>1</Enable_Keyboard_Switching>
//     <Mapping>
//       <Keyboard><DialectCode>1036</DialectCode><DialectName>French</DialectName>
//         <MappingMode>By Name</MappingMode><InputSourceID>fr</InputSourceID>
//         <KeyboardID>1</KeyboardID><KeyboardName>French</KeyboardName></Keyboard>
//     </Mapping>
//   </KeyboardMapping>
//
// A "Keyboard" without a dialect code is skipped. Without a file, or with no record, the default
// mapping (no dialect is paired with a layout) is installed. "ForceDialect" (its name in any case)
// is the dialect the legacy toolbox is forced to: the first such element with a text; -2 for none.
#pragma once

#include <vector>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VFile;
}

struct VZqKeyboardRecord {
    enum : qov::sLONG { kModeNone = 0, kModeByName = 1, kModeByID = 2 };
    qov::sLONG fDialectCode = 0;
    qov::VString fDialectName;
    qov::sLONG fMappingMode = kModeNone;
    qov::VString fInputSourceID;
    qov::sLONG fKeyboardID = 0;
    qov::VString fKeyboardName;
};

class VZqKeyboardManager {
public:
    bool IsKeyboardSwitchingEnabled() const { return fSwitching; }
    void SetKeyboardSwitchingEnabled(bool inEnabled) { fSwitching = inEnabled; }
    const std::vector<VZqKeyboardRecord>& GetMapping() const { return fMapping; }
    bool IsDefaultMapping() const { return fDefault; }
    void SetMapping(std::vector<VZqKeyboardRecord> inMapping);
    void InstallDefaultMapping();

    // Reads the mapping file (null or missing: the default mapping, no forced dialect).
    void LoadMappingFile(const qov::VFile* inFile);
    qov::sLONG GetForcedDialect() const { return fForcedDialect; }

private:
    bool fSwitching = false;
    bool fDefault = true;
    std::vector<VZqKeyboardRecord> fMapping;
    qov::sLONG fForcedDialect = -2;
};
