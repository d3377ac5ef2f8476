// The language object: command prototypes and names, the command records and the two jump tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

struct runtimezqLink;
namespace qov {
class VJSONArray;
}

using ZqCommandProc = void (*)(runtimezqLink&);
using ZqArrayMemberProc = void (*)(qov::VJSONArray*, runtimezqLink&);

// One entry of a command prototype, as the argument reader walks it.
struct VZqPrototypeEntry {
    uint8_t type = 0;          // argument kind 0 to 35
    bool optional = false;
    int16_t alternative = -1;  // 0-based entry to try instead, -1 none
    int16_t next = -1;         // 0-based entry that follows, -1 at the end
    uint8_t groupPosition = 0;
    uint16_t groupLink = 0;
};

struct VZqPrototype {
    std::vector<VZqPrototypeEntry> entries;
    bool IsEmpty() const { return entries.empty(); }
};

class VZqLanguageCommand {
public:
    enum : uint32_t { kPrivate = 1, kThreadSafe = 2, kNoPrototype = 4 };
    uint32_t fFlags = kNoPrototype;
    ZqCommandProc fProc = nullptr;
    qov::VString fName;
    int32_t fTheme = 0;
    char fResult = 0;  // the result letter, 0 for none
    VZqPrototype fPrototype;
};

struct VZqArrayMemberFunction {
    ZqArrayMemberProc fProc = nullptr;
    qov::VString fName;
    VZqPrototype fPrototype;
};

class VLegacyLanguage {
public:
    VLegacyLanguage() = default;
    VLegacyLanguage(const VLegacyLanguage&) = delete;
    VLegacyLanguage& operator=(const VLegacyLanguage&) = delete;

    // Reads the prototype file (line n: command n), declares the commands and builds the themes
    // and jump tables. False when the file cannot be read.
    bool Init(const std::string& prototypePath);
    // The same from the file's text.
    void InitWithText(const std::string& text);

    // The language object of the application (none before one is installed).
    static VLegacyLanguage* Get();
    static void Set(VLegacyLanguage* language);

    int32_t CountCommands() const { return int32_t(fCommands.size()); }
    int32_t FindCommandByName(const qov::VString& name) const;
    void GetCommandName(int32_t number, qov::VString& name) const;
    bool IsCommandDefined(int32_t number) const;
    const VZqLanguageCommand* GetCommand(int32_t number) const;
    // Null for an undefined command.
    const VZqPrototype* GetCommandPrototype(int32_t number) const;

    void DeclareCommand(int32_t number, ZqCommandProc proc, uint32_t flags);
    void DeclarePrivateCommand(int32_t number, const char* prototype, ZqCommandProc proc, uint32_t flags);
    void RegisterArrayMemberFunction(ZqArrayMemberProc proc, const char* name, const char* prototype);
    const VZqArrayMemberFunction* GetArrayMemberFunction(const qov::VString& name) const;

    // The jump tables: entry n - 1 runs command n.
    const std::vector<ZqCommandProc>& GetJumpTable(bool preemptive) const
    {
        return preemptive ? fPreemptiveTable : fNormalTable;
    }
    void BuildJumpTables();

    // Where the debug messages of the declarations go (stderr when none).
    using DebugMessageProc = void (*)(const char* message);
    static void SetDebugMessageProc(DebugMessageProc proc);

    // Compiles a prototype line into a command record (name, theme, result, entries).
    static bool ParsePrototype(const std::string& line, VZqLanguageCommand& command);

private:
    std::vector<VZqLanguageCommand> fCommands;  // command n at n - 1
    std::map<std::u16string, int32_t> fNames;   // folded names
    std::map<std::u16string, VZqArrayMemberFunction> fMembers;
    std::vector<ZqCommandProc> fNormalTable;
    std::vector<ZqCommandProc> fPreemptiveTable;
};

// The handlers of the jump tables for undeclared commands and for commands a preemptive process may
// not run.
void ZqMissingCommand(runtimezqLink& link);
void ZqNotThreadSafeCommand(runtimezqLink& link);

// The program's declarations.
void DeclareLanguageCommands(VLegacyLanguage& language);
void DeclarePrivateLanguageCommands(VLegacyLanguage& language);
void DeclareCollectionMemberFunctions(VLegacyLanguage& language);
