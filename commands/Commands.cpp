// Registers every command family of this folder.
#include "commands/Commands.h"

#include <mutex>

void RegisterZqCommands()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterLanguageCoreCommands();
        RegisterMathStringDateCommands();
    });
}
