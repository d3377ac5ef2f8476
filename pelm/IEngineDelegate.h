// What the legacy toolbox asks its host: resources, localized texts, the open database's state,
// keyboard settings, the running process, the program's version, a colour chooser and the
// code-page converters.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/Types.h"

struct Cursor;

namespace qov {
class IRefCountable;
class VEvent;
class VScrap;
class VString;
class VWindow;
}

namespace pelm {

class VResourceFile;

// The tables of a legacy code-page converter, as the host hands them over: a kind (1) and the
// legacy-to-Unicode, Unicode-to-legacy, Unicode-to-Windows and Windows-to-Unicode tables.
struct ConverterTables {
    uint16_t fKind = 0;
    const uint8_t* fTables[4] = {};
};

// Result codes of the resource operations.
constexpr int16_t kResFileNotFound = -4;   // the reference designates no open resource file
constexpr int16_t kResNotFound = -5;       // no such resource

// A resource-file reference of 0 designates the host's first resource file; any other value the
// open file with that id.
class IEngineDelegate {
public:
    virtual ~IEngineDelegate() = default;

    virtual VResourceFile* GetResourceFile() = 0;
    virtual int16_t CountResources(int16_t inRef, qov::OsType inType, int32_t& outCount) = 0;
    // The type, id, name and size of a loaded resource; each output may be null.
    virtual int16_t GetResourceInfo(Handle inResource, qov::OsType* outType, int32_t* outID, qov::VString* outName,
                                    int32_t* outSize) = 0;
    virtual int16_t GetResourceName(int16_t inRef, qov::OsType inType, int32_t inID, qov::VString& outName) = 0;
    virtual int16_t GetResourceID(int16_t inRef, qov::OsType inType, const qov::VString& inName, int32_t& outID) = 0;
    virtual int32_t GetResourceSize(int16_t inRef, qov::OsType inType, int32_t inID) = 0;
    virtual int16_t GetIndexedResource(int16_t inRef, qov::OsType inType, int32_t inIndex, Handle& outResource) = 0;
    virtual int16_t SetResourceName(int16_t inRef, qov::OsType inType, int32_t inID, const qov::VString& inName) = 0;
    virtual int16_t GetResourceByID(int16_t inRef, qov::OsType inType, int32_t inID, Handle& outResource) = 0;
    virtual int16_t GetResourceByName(int16_t inRef, qov::OsType inType, const qov::VString& inName,
                                      Handle& outResource) = 0;
    virtual int16_t ReleaseResource(Handle inResource) = 0;
    virtual int16_t RemoveResourceByID(int16_t inRef, qov::OsType inType, int32_t inID) = 0;
    virtual int16_t RemoveResources(int16_t inRef, qov::OsType inType) = 0;
    virtual int16_t GetResourceIDsList(int16_t inRef, qov::OsType inType, std::vector<int32_t>& outIDs) = 0;

    // Cursors: the cursor resource of an id (null when none), the current cursor (null: the
    // arrow), shown or hidden, hidden until the mouse moves.
    virtual Cursor** Controller_GetCursor(int32_t inID) = 0;
    virtual void Controller_SetCursor(Cursor** inCursor) = 0;
    virtual void SetCursorVisible(bool inVisible) = 0;
    virtual void SetCursorObscure() = 0;

    // Localized texts; false (the output untouched) when the host has none.
    virtual bool LocalizeStrSharpCode(int32_t inList, int32_t inIndex, qov::VString& outText) = 0;
    virtual bool LocalizeStringWithKey(const qov::VString& inKey, qov::VString& outText) = 0;

    // The open database: locked when none is open or it cannot be written.
    virtual void GetFlags(bool& outLocked, bool& outCompiled, bool& outRemote, bool& outReserved) = 0;
    // The file id of the open database's resource container (-1 without one) and of the last of
    // its open legacy resource files (-1 when none); both 0 without a local database.
    virtual void GetDatabaseResFiles(int16_t& outFirst, int16_t& outSecond) = 0;
    // The pasteboard the user copies to and pastes from.
    virtual qov::VScrap* GetPublicPasteboardRef() = 0;

    // The keyboard settings, a legacy handle the toolbox gives back to Dispose.
    virtual Handle CreateKeyboardSettingsHandle() = 0;
    virtual void DisposeKeyboardSettingsHandle(Handle inHandle) = 0;

    // The open database's structure and data file names, without their folders; empty without one.
    virtual void GetStructureAndDataName(qov::VString& outStructure, qov::VString& outData) = 0;

    virtual int32_t GetCurrentTaskID() = 0;
    // The process that holds the event priority.
    virtual int32_t GetPriorityTaskID() = 0;
    // Gives the keyboard focus to the window.
    virtual void SetWindowFocused(qov::VWindow* inWindow) = 0;
    virtual uint32_t GetVersion() = 0;
    // The host's colour panel on a legacy colour (0x00RRGGBB): true with the colour chosen (top
    // byte 0), false, the colour unchanged, when the user cancels. The prompt may be null.
    virtual bool ColorChooser(uint32_t& ioColor, const qov::VString* inPrompt) = 0;
    // The current event of the running process (a new reference the toolbox gives back to
    // ReleaseZqEvent), with its window-system event and a copy of its 16-byte legacy record;
    // null, the outputs untouched, when the process has none.
    virtual qov::IRefCountable* RetainCurrentZqEvent(qov::VEvent** outEvent, uint8_t* outRecord) = 0;
    virtual void ReleaseZqEvent(qov::IRefCountable* inEvent) = 0;
    // Queues a window-system event (with its 16-byte legacy record when given, else the record
    // made from it; the record alone without an event) to a process (-1: none chosen).
    virtual void ProcessPostZqEvent(qov::VEvent* inEvent, const uint8_t* inRecord, int32_t inProcess) = 0;
    virtual void Yield() = 0;
    virtual void YieldAbsolute() = 0;
    // The tables of the host's converter for a legacy code page; false when it has none.
    virtual bool GetConverterData(int32_t inCodePage, ConverterTables& outData) = 0;
};

// No forced dialect: the toolbox follows the system's.
constexpr int32_t kNoForcedDialect = -2;

// The host's delegate, given once when the toolbox starts (not owned), with the dialect the
// toolbox's international settings are forced to (kNoForcedDialect for none).
void InitVToolBox(IEngineDelegate* inDelegate, int32_t inForcedDialect = kNoForcedDialect);
void DeInitVToolBox();
IEngineDelegate* GetEngineDelegate();
int32_t GetForcedDialect();

}  // namespace pelm
