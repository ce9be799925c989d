// Numbers in stored and exchanged texts.
//
// Every number that crosses into or out of a text (a search value, a workbook cell stored as a
// record's text) goes through these two functions. They never look at the process locale: the
// decimal point is always '.', so a record stored under a German locale reads back the same
// under an English one, and SQLite, which compares numeric texts with '.', agrees with them.
#pragma once

#include <string>
#include <string_view>

namespace vorlix {

// Reads the whole of `text` as a number: an optional sign, then a decimal number with '.' as
// its point and an optional exponent, or a hexadecimal one after "0x". False, with *value
// unchanged, for anything else, including blanks and trailing characters.
bool ParseNumber(std::string_view text, double* value);

// The text printf("%.<significant>g") gives in the C locale.
std::string FormatNumber(double value, int significant);

}  // namespace vorlix
