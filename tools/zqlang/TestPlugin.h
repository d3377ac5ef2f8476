// The test plug-in of the harness (zqlang run --test-plugin): commands registered in-process that
// show what a plug-in receives and what it gives back.
#pragma once

// Registers the plug-in "Zq Test Plugin" (id 15000, Unicode) and its commands, once:
//   TP Describe(any; any; any) -> text   the kinds of its three values, as "k1 k2 k3"
//   TP Increment(long)                   adds 1 to its argument
//   TP Twice(real) -> real               twice its argument (8-byte real)
//   TP Shout(text)                       its text argument in upper case, with "!"
//   TP Legacy Sum(integer; extended) -> extended   a legacy plug-in's sum (16-bit, 80-bit)
//   TP Next Day(date) -> date            the following day (within a month)
//   TP Tag(text) -> text                 a legacy plug-in (id 15001): "<" text ">", length-prefixed
void RegisterZqTestPlugin();
