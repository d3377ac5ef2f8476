// The math, string, date and time commands.
#include "commands/Commands.h"

void RegisterMathStringDateCommands()
{
}
