#pragma once
// The answer of the .xls reader program (kvxlsread) to the sheet reader: the cells of the first
// worksheet in a small binary form on standard output. Plain C++, shared by both sides.
//
//   magic     "KXL1"
//   'D'       u32 rows, u32 columns                 once, before any cell
//   'I'       u32 row, u32 column, i64 value        whole number cell
//   'N'       u32 row, u32 column, u64 bits         floating cell (IEEE 754 double)
//   'T'       u32 row, u32 column, u32 length, UTF-8 bytes   text, date or time cell
//   'Z'       u32 number of cells                   last, nothing follows
//
// Integers are little-endian. Cells come in strictly increasing (row, column) order, inside the
// dimensions; empty cells are left out. The program exits ExitOk after a whole answer, ExitOpen
// when the file cannot be opened as a workbook and ExitDamaged when its sheet cannot be read;
// anything else (a signal, another code, a malformed answer) is a fault of the reader.

#include <cstdint>

namespace xlsstream {

inline constexpr char Magic[4] = { 'K', 'X', 'L', '1' };

enum Tag : char {
    TagDimensions = 'D',
    TagInteger = 'I',
    TagNumber = 'N',
    TagText = 'T',
    TagEnd = 'Z',
};

// The most rows and columns a worksheet holds (those of .xlsx; .xls holds fewer).
inline constexpr std::uint32_t MaxRows = 1048576;
inline constexpr std::uint32_t MaxColumns = 16384;
// A cell text holds at most 32767 characters, at most 4 bytes each in UTF-8.
inline constexpr std::uint32_t MaxTextBytes = 32767u * 4u;

inline constexpr int ExitOk = 0;
inline constexpr int ExitUsage = 64;
inline constexpr int ExitOpen = 65;
inline constexpr int ExitDamaged = 66;
inline constexpr int ExitOutput = 67;

} // namespace xlsstream
