// The error commands: the on-error method of the process.
#pragma once

struct runtimezqLink;

void do_OnErrorCall(runtimezqLink& link);
void do_GetOnErrorCall(runtimezqLink& link);
