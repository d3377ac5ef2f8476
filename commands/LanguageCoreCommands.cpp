// The language-core commands: parameters, types, arrays, choices.
#include "commands/Commands.h"

void RegisterLanguageCoreCommands()
{
}
