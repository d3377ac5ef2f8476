// The pointer and object-context commands: pointers from text, nil tests, resolving pointers, Self
// and This.
#pragma once

#include <cstdint>

struct runtimezqLink;
class VZqPointer;
class VDBLanguageContext;
namespace qov {
class VString;
}

void do_isavar(runtimezqLink& link);
void do_isnil(runtimezqLink& link);
void do_stringtoptr(runtimezqLink& link);
void do_ResolvePointer(runtimezqLink& link);
void do_self(runtimezqLink& link);
void do_selfname(runtimezqLink& link);
void do_this(runtimezqLink& link);

// The pointer a reference text names: "$name", "<>name" or "name" (local, inter-process, process
// variable), each optionally followed by "{n}" or "{n}{m}", or "[Table]" and "[Table]Field".
// Answers 0 and the pointer (null for an empty text), or a language error number and null.
int16_t CreatePointerFromText(VDBLanguageContext* context, const qov::VString& text, VZqPointer*& outPointer);
