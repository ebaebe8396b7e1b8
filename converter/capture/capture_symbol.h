// The symbol of a capture: the ticker the quote service put first on the
// capture's title line, which names the stock every row belongs to (the
// sheet of a workbook, the Symbol column of a table of many captures).
//
// It is the first word of the first line, words being delimited by blanks
// (spaces and tabs); blanks before it are skipped. A first line without a
// word gives the empty text, and the caller chooses what stands in for it.
//
//   captureSymbol("QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES") -> "QVX"
//   captureSymbol("  IBM\tINTL BUSINESS MACHINES")                          -> "IBM"
//   captureSymbol("   ")                                                   -> ""
#pragma once

#include <string_view>

namespace converter {

// A view into firstLine.
std::string_view captureSymbol(std::string_view firstLine);

}  // namespace converter
