// The language object: command prototypes and names, the command records and the two jump tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

struct runtimezqLink;
class IZqLanguageVocabulary;
class VSmartConstants;
class VZqDatabase;
namespace qov {
class VJSONArray;
class VLocalizationManager;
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
    // The entries of a prototype compiled by the SYNT compiler.
    static VZqPrototype FromSYNT(const void* data, size_t size);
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
    // The compiler's form of the prototype, handed to the compiler as it is.
    std::vector<uint8_t> fCompilerPrototype;
};

struct VZqArrayMemberFunction {
    ZqArrayMemberProc fProc = nullptr;
    qov::VString fName;
    VZqPrototype fPrototype;
};

class VLegacyLanguage {
public:
    VLegacyLanguage();
    ~VLegacyLanguage();
    VLegacyLanguage(const VLegacyLanguage&) = delete;
    VLegacyLanguage& operator=(const VLegacyLanguage&) = delete;

    // The full start: theme names (string group 4 of the manager), the prototype file
    // "gram.zqsyntax" of the resources folder with names in the manager's dialect unless english
    // (string group 8), the declarations, themes, jump tables, operators and the keywords (string
    // list 34). False when the theme names, the prototype file or a keyword is missing.
    bool Init(qov::VLocalizationManager* manager, bool english, const std::string& resourcesFolder);
    // A start without localization resources: the prototype file at a path, US English names and
    // keywords, no theme names. False when the file cannot be read.
    bool Init(const std::string& prototypePath);
    // The same from the file's text.
    void InitWithText(const std::string& text);
    // A new US English language object (its keywords are the fixed US English ones when the
    // resources give none), or null.
    static VLegacyLanguage* CreateEnglishUS(qov::VLocalizationManager* manager, const std::string& resourcesFolder);

    // The language object of the application (none before one is installed). Installing one also
    // installs its vocabulary for the tokeniser; null removes both.
    static VLegacyLanguage* Get();
    static void Set(VLegacyLanguage* language);
    // What the tokeniser reads of this object.
    IZqLanguageVocabulary* GetVocabulary() const { return fVocabulary.get(); }

    int32_t CountCommands() const { return int32_t(fCommands.size()); }
    // The number of a name, 0 when none. A name holding the collator's wildcard matches the first
    // name of the index, in name order, that it is like.
    int32_t FindCommandByName(const qov::VString& name) const;
    // The public names like a pattern, in number order; at most three unless all. Inside an SQL
    // block only the command that ends it is considered.
    void FindAllCommand(const qov::VString& pattern, bool insideSQL, std::vector<qov::VString>& names, bool all) const;
    void GetCommandName(int32_t number, qov::VString& name) const;
    // True when the prototype file describes the number.
    bool IsCommandDefined(int32_t number) const;
    bool IsCommandThreadSafe(int32_t number) const;
    // Private, nameless, or named with a leading "_" or "@": never listed nor put in a theme.
    bool IsHidden(int32_t number) const;
    // Null when the number has no prototype (out of range or an empty line).
    const VZqLanguageCommand* GetCommand(int32_t number) const;
    // Null for an undefined command.
    const VZqPrototype* GetCommandPrototype(int32_t number) const;
    // The compiler's form; empty for an undefined command.
    const std::vector<uint8_t>& GetCommandCompilerPrototype(int32_t number) const;
    // The help line of a command ("cmd" and its number); on an English object the words before the
    // first "(" or "{" become the command's name. Empty when there is none.
    void GetCommandPrototypeHelp(int32_t number, qov::VString& help) const;
    // 1036 for a French object with localised names, else 1033.
    int32_t GetLanguageDialect() const;
    bool IsEnglish() const { return fEnglish; }

    // Themes in display order (1-based n).
    int32_t CountThemas() const { return int32_t(fThemes.size()); }
    void GetNthThemaCommands(int32_t n, std::vector<int32_t>& numbers) const;
    void GetNthThemaName(int32_t n, qov::VString& name) const;
    void GetThemaNameByID(int32_t id, qov::VString& name) const;

    // Keywords: the text of a keyword token kind (empty for others), and the kind of a text.
    void GetKeyword(uint8_t code, qov::VString& text) const;
    bool FindKeyword(const qov::VString& text, uint8_t* code) const;
    void FindAllKeywords(const qov::VString& pattern, std::vector<qov::VString>& texts, bool all) const;
    // Reads the 16 keywords from string list 34; false (and no index) when one is missing.
    bool LoadKeywords(qov::VLocalizationManager* manager);
    // The fixed US English keywords.
    void SetEnglishKeywords();

    // Takes "smart constants.xml" of the resources folder, read when constants are first asked for
    // (only editors ask); a missing or malformed file leaves the language without smart constants.
    void LoadSmartConstants(const std::string& resourcesFolder);
    // The names offered for a parameter of a command, each followed by "|"; the text is left alone
    // when nothing applies (always for plug-in commands, numbers from 65,536 on, until plug-ins
    // are hosted).
    void GetConstants(VZqDatabase* database, int32_t command, int32_t position, int32_t previousTheme,
                      int32_t previousConstant, qov::VString& text) const;

    void DeclareCommand(int32_t number, ZqCommandProc proc, uint32_t flags);
    void DeclarePrivateCommand(int32_t number, const char* prototype, ZqCommandProc proc, uint32_t flags);
    // The prototype is a whole line or only its parameter list; a later registration of a name
    // replaces the earlier one.
    void RegisterArrayMemberFunction(ZqArrayMemberProc proc, const char* name, const char* prototype);
    // Names match exactly (case significant).
    const VZqArrayMemberFunction* GetArrayMemberFunction(const qov::VString& name) const;

    // The jump tables: entry n - 1 runs command n.
    const std::vector<ZqCommandProc>& GetJumpTable(bool preemptive) const
    {
        return preemptive ? fPreemptiveTable : fNormalTable;
    }
    void BuildJumpTables();
    // Sorts the public commands into their themes; commands of no known theme go to one more theme.
    bool BuildThemas();

    // Where the debug messages of the declarations go (stderr when none).
    using DebugMessageProc = void (*)(const char* message);
    static void SetDebugMessageProc(DebugMessageProc proc);
    // Declarations a host program adds to every language object it starts (tools and tests): run
    // after the program's own declarations, before the themes and jump tables are built.
    using DeclarationHook = void (*)(VLegacyLanguage& language);
    static void SetDeclarationHook(DeclarationHook hook);

    // Compiles a prototype line into a command record (name, theme, result, entries).
    static bool ParsePrototype(const std::string& line, VZqLanguageCommand& command);

private:
    // With a copy path, the compiled lines come from that copy when it matches the text, and the
    // copy is written again when it does not.
    void _LoadPrototypes(const std::string& text, const std::vector<qov::VString>* localizedNames,
                         const std::string& copyPath = std::string());
    void _Declare();
    void _IndexName(const VZqLanguageCommand& command, int32_t number);

    std::vector<VZqLanguageCommand> fCommands;  // command n at n - 1
    std::map<std::u16string, int32_t> fNames;   // folded names
    std::map<std::u16string, VZqArrayMemberFunction> fMembers;
    std::vector<ZqCommandProc> fNormalTable;
    std::vector<ZqCommandProc> fPreemptiveTable;
    std::vector<qov::VString> fThemeNames;                       // theme id n at n - 1
    std::vector<std::pair<int32_t, std::vector<int32_t>>> fThemes;  // display order
    std::vector<qov::VString> fKeywords;                          // list order
    std::map<std::u16string, uint8_t> fKeywordIndex;              // folded texts
    qov::VLocalizationManager* fManager = nullptr;                // retained
    int32_t fDialect = 1033;
    bool fEnglish = true;
    std::unique_ptr<IZqLanguageVocabulary> fVocabulary;
    mutable std::mutex fSmartConstantsMutex;
    mutable std::unique_ptr<VSmartConstants> fSmartConstants;  // under the mutex
    mutable std::string fSmartConstantsPath;                   // still to read; under the mutex
};

// The handlers of the jump tables for undeclared commands and for commands a preemptive process may
// not run.
void ZqMissingCommand(runtimezqLink& link);
void ZqNotThreadSafeCommand(runtimezqLink& link);

// The program's declarations.
void DeclareLanguageCommands(VLegacyLanguage& language);
void DeclarePrivateLanguageCommands(VLegacyLanguage& language);
void DeclareCollectionMemberFunctions(VLegacyLanguage& language);
