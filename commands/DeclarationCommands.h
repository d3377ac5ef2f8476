// The declaration commands: variables and parameters of one kind, and clearing a variable.
#pragma once

struct runtimezqLink;

void do_forcetyp(runtimezqLink& link);
void do_efface(runtimezqLink& link);
