// The converter's second way in: quote files named on the command line,
// converted with no screen and no questions, by the dialogue's own rules.
//
//   tallyverse [--format dif|csv|xlsx] [--records] [--symbol] [--dates=iso]
//              [-o OUTPUT | --output-dir DIR] [--quiet] [--jobs N] FILE...
//
// Each FILE (a host path, or "-" for standard input) is read whole, line by
// line (quote_rows.h), by the dialogue's loading and parsing rules, with the
// line ends of any system (CR LF, LF or a lone CR), and written as a plain
// file: its lines ended by CR LF and nothing after them. A CSV file is
// written row by row as the lines come; a DIF file, which needs the row
// count first, from rows kept aside (dif_columns.h); an XLSX workbook
// (xlsx_writer.h) takes the rows as they come and is written whole at the
// end. --symbol puts the capture's symbol (capture_symbol.h) in a first
// column of a CSV file or a workbook; --dates=iso writes a CSV file's valid
// dates as 1984-01-03 (quote_dates.h). --records reads and
// writes as the dialogue does instead, byte for byte: its line rule, its 250
// lines at most, its 128-byte records and end mark.
//
// The host of the run (runtime/scripted/scripted_host.h) gives the job the
// FILE as INPUT and a new file beside the output as OUTPUT, put in place
// only when the job ends well.
//
// The output is FILE with its extension replaced by .DIF (or .csv, .xlsx),
// in DIR with --output-dir; "-" (or -o -) is standard output; -o names it
// when there is one FILE. With several FILEs, -o and --format csv or xlsx
// write one table of them all: the CSV rows of every FILE in turn, each
// with its Symbol; or a workbook whose first sheet "All" holds every row
// with its symbol, then each capture's sheet and chart sheet. A FILE that
// fails adds nothing to the table, which is put in place with the rows of
// the others (status 1), unless no FILE gave a row or OUTPUT itself failed.
// In one call an output is written once. FILEs with an output each are
// converted several at once (--jobs, at most 16; by default four where the
// processors allow), what is seen and put in place coming in FILE order all the same;
// one at a time when a FILE or output is "-" or a FILE is an output of the
// call. One line per
// file goes to standard error (none for a file that went well with
// --quiet), and with more than one FILE a last line sums up:
//
//   tallyverse: QUOTES.TXT: 39 lines -> QUOTES.DIF
//   tallyverse: QUOTES.TXT: 39 lines -> QUOTES.csv, 2 lines left out (first: line 17)
//   tallyverse: IBM84.TXT: File not found
//   tallyverse: EMPTY.TXT: no data line
//   tallyverse: 3 files, 34 rows, 2 failed
//
// Exit status: 0 when every file was converted, 1 when any failed (the
// others are still converted), 2 for words it does not take (nothing is
// converted), 128 + signal when interrupted.#pragma once

#include <string>

#include "runtime/command_line.h"

namespace converter {

// The whole run, from the words to the exit status (runtime::WordsBody).
int runBatch(const runtime::ReadWords& words, const std::string& invokedName);

}  // namespace converter
