// Registers the command implementations of this folder with the language's declarations.
#pragma once

// Call once, before the language object reads the prototype file and declares the commands.
void RegisterZqCommands();

// The families, each in its own file pair.
void RegisterLanguageCoreCommands();
void RegisterMathStringDateCommands();
