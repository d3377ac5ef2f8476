// The plug-in host: the plug-ins of the program and their commands, and the call of a command.
//
// A plug-in is registered in-process with its identifier, name, version and whether it takes texts
// and pictures in their current (Unicode) form; each of its commands with its name, declared
// parameter types, result type and the plug-in's entry point. Commands are numbered from 1 in the
// order they are registered, program-wide; plug-ins from 1 likewise.
//
// Parameter types (the forms a command receives its arguments in, ZqPluginCall::params[i] points
// at one; the caller owns every form):
//   1  int16_t                          12  int64_t
//   2  int32_t                          13  qov::extended80 (as 3)
//   3  qov::extended80 (10 bytes)       14  double
//   4  Unicode plug-ins: ZqPluginUnistring; others: a length-prefixed string, uint8_t[256]
//   5  Unicode plug-ins: ZqPluginUnistring; others: ZqPluginTextHandle (legacy text, size)
//   23 Unicode plug-ins: ZqPluginUnistring; others: Handle of the text in encoding 7
//   6  ZqPluginDate                     19  int32_t: a time in seconds
//   9  Unicode plug-ins: a picture (qov::VPicture*, the caller's copy, always one); others: Handle
//      of the picture's bytes (none for no picture). As a result, either form is handed over to
//      the caller.
//   10, 15  a language value (the value record of language/values, opaque here): texts in the
//      plug-in's text form, pictures of plug-ins without Unicode as blocks of bytes, pointers as
//      legacy records, and for 10 the reals of real arrays as qov::extended80
//   11  a 42-byte legacy pointer record
//   16  Handle of a BLOB's bytes (none when the value is not a BLOB)
//   17  an object (qov::VJSONObject*, none when the value is not one)
//   18  a collection (qov::VJSONArray*, none when the value is not one)
// The result area (ZqPluginCall::result) holds the result type's form, zeroed before the call.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/strings/VString.h"

struct ZqPluginUnistring {
    int32_t length = 0;              // in UTF-16 code units
    char16_t* text = nullptr;        // owned by whoever made it (freed with delete[])
};

struct ZqPluginTextHandle {
    Handle text = nullptr;
    int16_t size = 0;                // -1 from 32,768 bytes on
};

struct ZqPluginDate {
    int16_t day = 0;
    int16_t month = 0;
    int16_t year = 0;
};

// The result area: large enough for every result form.
union ZqPluginResult {
    int16_t integer;
    int32_t longint;
    int64_t long8;
    double real;
    uint8_t extended[10];
    uint8_t string[256];
    ZqPluginUnistring unistring;
    ZqPluginTextHandle textHandle;
    ZqPluginDate date;
    Handle handle;
    void* object;
};

// What a command's entry receives.
struct ZqPluginCall {
    int32_t command = 0;       // the command number, program-wide
    int32_t subIndex = 0;      // the command's index within its plug-in, from 1
    int32_t count = 0;         // the declared parameter count
    void** params = nullptr;   // count forms
    ZqPluginResult* result = nullptr;  // none when the caller wants no result
    void* block = nullptr;     // the execution block of the call (opaque)
};

using ZqPluginEntry = void (*)(ZqPluginCall& call);

class VZqPlugin : public qov::VObject {
public:
    VZqPlugin(int16_t id, const qov::VString& name, const qov::VString& version, bool unicode)
        : fID(id), fName(name), fVersion(version), fUnicode(unicode)
    {
    }
    int16_t GetID() const { return fID; }
    const qov::VString& GetName() const { return fName; }
    // Empty when unknown.
    const qov::VString& GetVersion() const { return fVersion; }
    // Texts and pictures travel in their current form.
    bool IsUnicode() const { return fUnicode; }
    // Why the plug-in failed to load; empty for a plug-in that loaded.
    const qov::VString& GetFailureMessage() const { return fFailure; }
    void SetFailureMessage(const qov::VString& message) { fFailure = message; }
    // Where the plug-in lives: a folder (a bundle, its resources in "Contents/Resources") or a
    // single file; empty for a plug-in registered in-process.
    const qov::VFilePath& GetPath() const { return fPath; }
    void SetPath(const qov::VFilePath& path) { fPath = path; }

private:
    int16_t fID;
    qov::VString fName;
    qov::VString fVersion;
    bool fUnicode;
    qov::VString fFailure;
    qov::VFilePath fPath;
};

// The databases of the program hold the list by reference (the open database, its components and
// the program's dialogs share it); the program's own list keeps its first reference for the life
// of the program.
class VZqPluginList : public qov::IRefCountable {
public:
    static VZqPluginList& Get();
    VZqPluginList() = default;
    ~VZqPluginList() override;
    VZqPluginList(const VZqPluginList&) = delete;
    VZqPluginList& operator=(const VZqPluginList&) = delete;

    // Registers a plug-in; its index (from 1), or the index it has when one of that id is there.
    int16_t AddPlugin(int16_t id, const qov::VString& name, const qov::VString& version, bool unicode);
    // Registers a command of a plug-in (by index); its number (from 1), 0 for an unknown plug-in, a
    // parameter type outside 1 to 23, a result type outside 0 to 23 or a name already taken.
    int32_t AddCommand(int16_t plugin, const qov::VString& name, const std::vector<uint8_t>& paramTypes,
                       uint8_t resultType, ZqPluginEntry entry);
    // Forgets every plug-in and command (tests).
    void Clear();

    int16_t FindPlugin(int16_t id) const;
    int16_t CountPlugins() const;
    // Plug-in n (from 1; not retained), none outside 1 to CountPlugins().
    VZqPlugin* GetNthPlugin(int16_t n) const;
    // Names compare without regard to case; 0 when none.
    int32_t FindPluginCommandByName(const qov::VString& name) const;
    int32_t GetCommandCount() const;
    bool GetCommandName(int32_t command, qov::VString& outName) const;
    const VZqPlugin* GetCommandPlugin(int32_t command) const;
    int32_t GetCommandSubIndex(int32_t command) const;
    int16_t GetCommandPluginIndex(int32_t command) const;
    int32_t GetCommandParamCount(int32_t command) const;
    // 0 outside the command's parameters.
    uint8_t GetCommandParamType(int32_t command, int32_t index) const;
    uint8_t GetCommandReturnType(int32_t command) const;
    ZqPluginEntry GetCommandEntry(int32_t command) const;
    // The command of plug-in index (from 1) and index within it (from 1), 0 when none.
    int32_t FindCommandOfPlugin(int16_t plugin, int32_t subIndex) const;

private:
    struct Command {
        qov::VString name;
        int16_t plugin;
        int32_t subIndex;
        std::vector<uint8_t> params;
        uint8_t result;
        ZqPluginEntry entry;
    };
    const Command* _Command(int32_t command) const;

    mutable std::mutex fLock;
    std::vector<VZqPlugin*> fPlugins;  // owned; never moved once registered
    std::vector<Command> fCommands;
};

// --- The accessors the language uses, over the program's list.
int16_t findpack(int16_t pluginID);
int32_t FindPluginCommandByName(const qov::VString& name);
int32_t GetPluginCommandCount();
bool GetPluginCommandName(int32_t command, qov::VString& outName);
const VZqPlugin* GetPluginCommandPlugin(int32_t command);
int32_t GetPluginCommandSubIndex(int32_t command);
int16_t GetPluginCommandPluginIndex(int32_t command);
int32_t GetPluginCommandParamCount(int32_t command);
uint8_t GetPluginCommandParamType(int32_t command, int32_t index);
uint8_t GetPluginCommandReturnType(int32_t command);
// Calls the command with the forms of its parameters; false for an unknown command.
bool mycallext(void* block, int32_t command, void** params, int32_t count, ZqPluginResult* result, bool flag1 = false,
               bool flag2 = false);
