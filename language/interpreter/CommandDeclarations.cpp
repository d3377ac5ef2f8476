// The program's declarations: the implementation of each command number, as the language object
// takes them at start.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "language/vocabulary/CommandDeclarationTable.h"

namespace {

struct DeclarationsRegistry {
    std::mutex mutex;
    std::map<std::string, ZqRegisteredCommand> commands;
};

DeclarationsRegistry& DeclarationsGetRegistry()
{
    static DeclarationsRegistry registry;
    return registry;
}

}  // namespace

bool ZqRegisteredCommand::IsThreadSafeFor(int32_t number) const
{
    return threads == ZqThreads::kSafe &&
           std::find(mainOnlyNumbers.begin(), mainOnlyNumbers.end(), number) == mainOnlyNumbers.end();
}

void ZqRegisterCommandImplementation(const char* name, ZqCommandProc proc, ZqThreads threads,
                                     std::initializer_list<int32_t> mainOnlyNumbers)
{
    DeclarationsRegistry& registry = DeclarationsGetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto [entry, added] = registry.commands.insert_or_assign(name, ZqRegisteredCommand{});
    entry->second = ZqRegisteredCommand{entry->first.c_str(), proc, threads, mainOnlyNumbers};
}

ZqCommandProc ZqFindRegisteredCommandImplementation(const char* name)
{
    DeclarationsRegistry& registry = DeclarationsGetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.commands.find(name);
    return found == registry.commands.end() ? nullptr : found->second.proc;
}

std::vector<ZqRegisteredCommand> ZqRegisteredCommands()
{
    DeclarationsRegistry& registry = DeclarationsGetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<ZqRegisteredCommand> commands;
    for (const auto& [name, command] : registry.commands)
        commands.push_back(command);
    return commands;
}

// The numbers whose implementation is not registered keep their flags and run the missing-command
// handler until their subsystem binds them.
void DeclareLanguageCommands(VLegacyLanguage& language)
{
    for (int32_t i = 0; i < kZqOrdinaryDeclarationCount; ++i) {
        const ZqOrdinaryDeclaration& d = kZqOrdinaryDeclarations[i];
        language.DeclareCommand(d.number, ZqFindRegisteredCommandImplementation(d.implementation), d.flags);
    }
    if (kZqPrivateDeclarationCount > 0) {
        const ZqPrivateDeclaration& d = kZqPrivateDeclarations[0];
        language.DeclarePrivateCommand(d.number, d.prototype, ZqFindRegisteredCommandImplementation(d.implementation),
                                       d.flags);
    }
}

void DeclarePrivateLanguageCommands(VLegacyLanguage& language)
{
    for (int32_t i = 1; i < kZqPrivateDeclarationCount; ++i) {
        const ZqPrivateDeclaration& d = kZqPrivateDeclarations[i];
        language.DeclarePrivateCommand(d.number, d.prototype, ZqFindRegisteredCommandImplementation(d.implementation),
                                       d.flags);
    }
}

void DeclareCollectionMemberFunctions(VLegacyLanguage& language)
{
    // The member functions of collections come with the collection commands.
    (void)language;
}
