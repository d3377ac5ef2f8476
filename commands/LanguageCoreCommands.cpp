// The language-core commands: parameters, types, pointers, arrays, choices.
#include "commands/ArrayCommands.h"
#include "commands/ArraySortCommands.h"
#include "commands/Commands.h"
#include "commands/DeclarationCommands.h"
#include "commands/ErrorCommands.h"
#include "commands/PointerCommands.h"
#include "commands/ValueCommands.h"
#include "language/CommandImplementations.h"

void RegisterLanguageCoreCommands()
{
    static const struct {
        const char* name;
        ZqCommandProc proc;
    } kCore[] = {
        {"do_countparams", &do_countparams},
        {"do_indefini", &do_indefini},
        {"do_type", &do_type},
        {"do_ValueType", &do_ValueType},
        {"do_Select", &do_Select},
        {"do_TrueFalse", &do_TrueFalse},
        {"do_Null", &do_Null},
        {"do_Bool", &do_Bool},
        {"do_forcetyp", &do_forcetyp},
        {"do_efface", &do_efface},
        {"do_isavar", &do_isavar},
        {"do_isnil", &do_isnil},
        {"do_stringtoptr", &do_stringtoptr},
        {"do_ResolvePointer", &do_ResolvePointer},
        {"do_self", &do_self},
        {"do_selfname", &do_selfname},
        {"do_this", &do_this},
        {"do_arraysize", &do_arraysize},
        {"do_genarray", &do_genarray},
        {"do_copyarray", &do_copyarray},
        {"do_insdelrows", &do_insdelrows},
        {"do_AppendToArray", &do_AppendToArray},
        {"do_findinarray", &do_findinarray},
        {"do_FindInSortedArray", &do_FindInSortedArray},
        {"do_sortarrays", &do_sortarrays},
        {"do_multisortarrays", &do_multisortarrays},
    };
    for (const auto& entry : kCore)
        ZqRegisterCommandImplementation(entry.name, entry.proc);
    RegisterErrorCommands();
}
