// The math, string, date and time commands: registration under their implementation names.
#include "commands/MathStringDateCommands.h"

#include "commands/Commands.h"
#include "language/CommandImplementations.h"

void RegisterMathStringDateCommands()
{
    struct Entry {
        const char* name;
        ZqCommandProc proc;
    };
    static const Entry kEntries[] = {
        {"do_arrondi", &do_arrondi},
        {"do_trigo", &do_trigo},
        {"do_SquareRoot", &do_SquareRoot},
        {"do_hasard", &do_hasard},
        {"do_Non", &do_Non},
        {"do_SetEpsilon", &do_SetEpsilon},
        {"do_chaine", &do_chaine},
        {"do_num", &do_num},
        {"do_sous_chaine", &do_sous_chaine},
        {"do_majminus", &do_majminus},
        {"do_position", &do_position},
        {"do_longueur", &do_longueur},
        {"do_carac", &do_carac},
        {"do_ascii", &do_ascii},
        {"do_insertstring", &do_insertstring},
        {"do_deletestring", &do_deletestring},
        {"do_replacestring", &do_replacestring},
        {"do_changechar", &do_changechar},
        {"do_convertcase", &do_convertcase},
        {"do_SplitString", &do_SplitString},
        {"do_GetTextKeywords", &do_GetTextKeywords},
        {"do_GetPictureKeywords", &do_GetPictureKeywords},
        {"do_NewUUID", &do_NewUUID},
        {"do_MatchRegex", &do_MatchRegex},
        {"do_ConvertFromText", &do_ConvertFromText},
        {"do_ConvertToText", &do_ConvertToText},
        {"do_evdate", &do_evdate},
        {"do_totime", &do_totime},
        {"do2_timestring", &do2_timestring},
        {"do_jma", &do_jma},
        {"do_AddtoDate", &do_AddtoDate},
        {"do_datejour", &do_datejour},
        {"do_heure", &do_heure},
        {"do_SetCentury", &do_SetCentury},
        {"do_timestamp", &do_timestamp},
    };
    for (const Entry& entry : kEntries)
        ZqRegisterCommandImplementation(entry.name, entry.proc);
}
