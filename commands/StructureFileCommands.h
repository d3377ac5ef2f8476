// Commands on structure files that a database registers as project-method patches rather than
// the command table lists.
#pragma once

struct runtimezqLink;

// "$GENERATE STRUCTURE FROM DATA"(data file path; structure file path): writes a new structure
// file for the data file of a lost structure (the paths in the system's style). Nothing is
// answered; the engine's error, if any, stays on the task's error stack.
void do_RebuildMissingStructure(runtimezqLink* link);
