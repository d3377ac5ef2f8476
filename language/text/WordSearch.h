// Keyword search: whether a keyword occurs as a word of a text.
#pragma once

namespace qov {
class VString;
}

// True when keyword (in which "@" stands for any run of characters) matches a whole word of
// text, ignoring case and accents. Words are cut at Unicode word boundaries.
bool FindWord(const qov::VString& text, const qov::VString& keyword);
