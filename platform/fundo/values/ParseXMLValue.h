// Typed reading of XML attribute text: numbers, booleans and identifiers become values of their kind.
#pragma once

namespace qov {

class VString;
class VValueSingle;

// Makes a new value from the text of an XML attribute; the caller deletes it. Never null.
//  - "true" and "false" (exact case, blanks around allowed) become a VBoolean;
//  - an integer (optional "-", decimal digits, blanks around allowed) becomes a VLong when it lies
//    within -MaxLongInt..MaxLongInt, else a VLong8 when it fits 64 bits;
//  - a number with a point or an exponent (leading blanks allowed) becomes a VReal, as do "NaN" and
//    "-INF"; an exponent that overflows leaves the text as text;
//  - 32 hexadecimal digits, plain or grouped 8-4-4-4-12 (the grouped form optionally in braces),
//    blanks around allowed, become a VUUID;
//  - anything else stays a VString holding the text exactly as given.
VValueSingle* ParseXMLValue(const VString& inText);

}  // namespace qov
