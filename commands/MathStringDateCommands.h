// The math, string, date and time commands: one free function per implementation name, several
// command numbers sharing a function tell themselves apart by the link's command number.
#pragma once

#include <cstdint>

struct runtimezqLink;
namespace qov {
class VTime;
}

// Numbers (MathCommands.cpp).
void do_arrondi(runtimezqLink& link);
void do_trigo(runtimezqLink& link);
void do_SquareRoot(runtimezqLink& link);
void do_hasard(runtimezqLink& link);
void do_Non(runtimezqLink& link);
void do_SetEpsilon(runtimezqLink& link);
// Rounds x in place to places decimal places, halves away from zero; places -1 rounds to an
// integer without scaling.
void do_round(double& x, int16_t places);

// Texts (StringCommands.cpp).
void do_chaine(runtimezqLink& link);
void do_num(runtimezqLink& link);
void do_sous_chaine(runtimezqLink& link);
void do_majminus(runtimezqLink& link);
void do_position(runtimezqLink& link);
void do_longueur(runtimezqLink& link);
void do_carac(runtimezqLink& link);
void do_ascii(runtimezqLink& link);
void do_insertstring(runtimezqLink& link);
void do_deletestring(runtimezqLink& link);
void do_replacestring(runtimezqLink& link);
void do_changechar(runtimezqLink& link);
void do_convertcase(runtimezqLink& link);
void do_SplitString(runtimezqLink& link);
void do_GetTextKeywords(runtimezqLink& link);
void do_GetPictureKeywords(runtimezqLink& link);
void do_NewUUID(runtimezqLink& link);

// Regular expressions (RegexCommands.cpp).
void do_MatchRegex(runtimezqLink& link);

// Texts and binary objects in character sets (CharsetCommands.cpp).
void do_ConvertFromText(runtimezqLink& link);
void do_ConvertToText(runtimezqLink& link);

// Dates and times (DateTimeCommands.cpp).
void do_evdate(runtimezqLink& link);
void do_totime(runtimezqLink& link);
void do2_timestring(runtimezqLink& link);
void do_jma(runtimezqLink& link);
void do_AddtoDate(runtimezqLink& link);
void do_datejour(runtimezqLink& link);
void do_heure(runtimezqLink& link);
void do_SetCentury(runtimezqLink& link);
void do_timestamp(runtimezqLink& link);
// The current time for the current date and time commands.
void do_GetTime(runtimezqLink& link, qov::VTime& time);
