#pragma once
// The cut of one field out of a fixed-width line (GBK bytes). Start and end are byte positions
// counted from 1; the field is the bytes from start up to, but not including, end, cut short at
// the line's end, with bytes <= 0x20 removed at both ends. Empty when the line is empty, when
// start >= end, or when start is not below the line's length (a field cannot begin on the last
// byte). A start of 0 with an end above 1 counts as 1.
//
// A double-byte character is never split: when start falls on the second byte of a character,
// or end on its second byte, that half character stays out of the field (the neighbouring field
// keeps it whole), so a cut never yields a broken GBK byte.

#include <string_view>

namespace imports::solution {

std::string_view CutFixedField(std::string_view line, int start, int end);

} // namespace imports::solution
