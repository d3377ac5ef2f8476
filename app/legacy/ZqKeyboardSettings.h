// The keyboard mapping file of the application's resources, and the keyboard settings handle the
// legacy toolbox reads.
#pragma once

/*
** KEYBOARD SETTINGS HANDLE (legacy memory handle, 64 bytes, zero-filled first)
**
**   offset  size  content
**   0       4     version: "/KeyboardMapping/Version" of the file, default -1
**   4       4     keyboard switching enabled: "/KeyboardMapping/Enable_Keyboard_Switching", default 1
**   8       4     keyboard synchronisation: "/KeyboardMapping/KeyBoardSync", default -1
**   12      4     number of entries (0 when the file is absent or unreadable)
**   16      4     entry size, 1540 (0 when the file is absent or unreadable)
**   20      8     the entries handle (a pointer: 8 bytes on the 64-bit machines we build for; null
**                 when the file is absent or unreadable)
**   28      36    zero
**
** ENTRY (1,540 bytes each, in file order, in the entries handle)
**
**   offset  size  content
**   0       510   keyboard name, UTF-16 with a terminating zero (at most 254 characters kept)
**   510     4     keyboard id
**   514     4     dialect code
**   518     510   dialect name, UTF-16 with a terminating zero
**   1028    2     mapping mode: 0 none, 1 by name, 2 by id
**   1030    510   input source id, UTF-16 with a terminating zero
**
** Every number is signed and in the processor's byte order (little-endian here): the handle never
** leaves memory. Version 1 of this layout; it changes only with the legacy toolbox's reader.
*/

#include <cstdint>

#include "app/prefs/VXmlPrefs.h"
#include "platform/carbon/Forward.h"

namespace qov {
class VFile;
}

// One "Keyboard" element of the keyboard mapping file.
class VXmlKeyboardMapping : public VXmlComplexNode {
public:
    enum MappingMode : int16_t { kNone = 0, kByName = 1, kByID = 2 };

    VXmlKeyboardMapping() : VXmlComplexNode("Keyboard", 6) {}

    VXmlComplexNode* CreateInstance() override { return new VXmlKeyboardMapping; }
    void GetFieldName(qov::uLONG inIndex, qov::VString& outName) override;
    void GetFieldValue(qov::uLONG inIndex, qov::VString& outValue) override;
    void SetFieldValue(qov::uLONG inIndex, qov::VString& inValue) override;

    qov::VString fKeyboardName;
    qov::VString fInputSourceID;
    qov::VString fDialectName;
    int32_t fKeyboardID = 0;
    int32_t fDialectCode = 0;
    int16_t fMappingMode = kNone;
};

namespace ZqKeyboardSettings {
constexpr int32_t kHandleSize = 64;
constexpr int32_t kEntrySize = 1540;
constexpr int32_t kTextFieldSize = 510;
// The namespace of the keyboard mapping file.
constexpr const char* kNamespace = "urn:zq:keyboard-mapping";
constexpr const char* kFileName = "KeyboardMapping.xml";

// The handle read from a mapping file (null, or a missing file: the defaults and no entries).
Handle Create(qov::VFile* inMappingFile);
// Frees the entries handle, then the handle; nothing for null.
void Dispose(Handle inHandle);
}  // namespace ZqKeyboardSettings
