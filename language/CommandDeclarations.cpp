// The program's declarations: the implementation of each command number, as the language object
// takes them at start.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "language/CommandDeclarationTable.h"
#include "language/CommandImplementations.h"
#include "language/VLegacyLanguage.h"

namespace {

struct DeclarationsRegistry {
    std::mutex mutex;
    std::map<std::string, ZqCommandProc> procs;
};

DeclarationsRegistry& DeclarationsGetRegistry()
{
    static DeclarationsRegistry registry;
    return registry;
}

// The implementations built so far, by name; the other numbers keep their flags and run the
// missing-command handler until their subsystem binds them.
ZqCommandProc DeclarationsFindImplementation(const char* name)
{
    static const struct {
        const char* name;
        ZqCommandProc proc;
    } kBuilt[] = {
        {"do_sommoy", &do_sommoy},
        {"do_BeginEndSQL", &do_BeginEndSQL},
        {"do_BeginEndSQL_Begin", &do_BeginEndSQL_Begin},
        {"do_BeginEndSQL_End", &do_BeginEndSQL_End},
    };
    for (const auto& entry : kBuilt)
        if (std::strcmp(entry.name, name) == 0)
            return entry.proc;
    return ZqFindRegisteredCommandImplementation(name);
}

}  // namespace

void ZqRegisterCommandImplementation(const char* name, ZqCommandProc proc)
{
    DeclarationsRegistry& registry = DeclarationsGetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.procs[name] = proc;
}

ZqCommandProc ZqFindRegisteredCommandImplementation(const char* name)
{
    DeclarationsRegistry& registry = DeclarationsGetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.procs.find(name);
    return found == registry.procs.end() ? nullptr : found->second;
}

void DeclareLanguageCommands(VLegacyLanguage& language)
{
    for (int32_t i = 0; i < kZqOrdinaryDeclarationCount; ++i) {
        const ZqOrdinaryDeclaration& d = kZqOrdinaryDeclarations[i];
        language.DeclareCommand(d.number, DeclarationsFindImplementation(d.implementation), d.flags);
    }
    if (kZqPrivateDeclarationCount > 0) {
        const ZqPrivateDeclaration& d = kZqPrivateDeclarations[0];
        language.DeclarePrivateCommand(d.number, d.prototype, DeclarationsFindImplementation(d.implementation),
                                       d.flags);
    }
}

void DeclarePrivateLanguageCommands(VLegacyLanguage& language)
{
    for (int32_t i = 1; i < kZqPrivateDeclarationCount; ++i) {
        const ZqPrivateDeclaration& d = kZqPrivateDeclarations[i];
        language.DeclarePrivateCommand(d.number, d.prototype, DeclarationsFindImplementation(d.implementation),
                                       d.flags);
    }
}

void DeclareCollectionMemberFunctions(VLegacyLanguage& language)
{
    // The member functions of collections come with the collection commands.
    (void)language;
}
