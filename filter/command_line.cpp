/*
 * Joins the filter's two ways of running, the dialogue and the scripted copy, behind one entry
 * point, and holds the help text for both. The entry point does no parsing of its own: it hands
 * the runtime the raw words with a description of the program, and returns the status that comes
 * back. The scripted side receives arguments already read by the option rules and turns them into
 * a request before it opens a file.
 */
#include "filter/command_line.h"

#include "filter/batch.h"
#include "filter/filter.h"
#include "runtime/command_line.h"

namespace filter {

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be private to this file. The text is kept in step with kBatchOptionList by
// hand: the static_assert in batch.cpp compares that list with the answers, not with these lines.
// In the exit statuses, SIGTERM (15) gives 128 + 15 = 143.
const std::string_view kUsage =
    "Usage: tallyverse-filter\n"
    "       tallyverse-filter [--drop-controls] [--upper] [--fold-high | --truncate-high]\n"
    "                         [--expand-cr | --compress-crlf] [--records] SOURCE OUTPUT\n"
    "       tallyverse-filter -h | --help | --version\n"
    "\n"
    "Copies a file byte by byte, translating it by the answers to up to seven\n"
    "yes/no questions. With no arguments it asks for everything at the\n"
    "terminal (80x24 or larger); the drives A: to E: are the folders A to E of\n"
    "the working folder.\n"
    "\n"
    "With SOURCE and OUTPUT it copies with no questions; each option answers\n"
    "one question with yes (those left out are no, and nothing is displayed):\n"
    "  --drop-controls   drop control characters (codes below 26 but CR and LF)\n"
    "  --upper           convert lower case to upper case\n"
    "  --fold-high       convert values above 127 to below 128 (code mod 128)\n"
    "  --truncate-high   drop values above 127\n"
    "  --expand-cr       expand <CR> to <CR><LF>\n"
    "  --compress-crlf   compress <CR><LF> to <CR>\n"
    "SOURCE and OUTPUT are paths, or - for standard input and output; an OUTPUT\n"
    "/dev/stdout, /dev/fd/N or /proc/self/fd/N is a descriptor the program was\n"
    "started with, written where it stands. The copy ends at the source's first\n"
    "code 26 (not written) or at its end, and the output is exactly the\n"
    "translated bytes, whatever the size: with --upper, text with no code 26\n"
    "comes out as from tr a-z A-Z. A copy that a code 26 ended before the end\n"
    "of a source file says so, and how many bytes were not copied.\n"
    "  --records         write what the dialogue writes instead: past its end\n"
    "                    the source reads as zeros, the output ends with a\n"
    "                    code 26 and is padded to 128-byte records, and the\n"
    "                    copy ends at the source's 32767th byte with \"Illegal\n"
    "                    function call while copying\" and status 1, keeping\n"
    "                    what was copied\n"
    "The output is written to a file with no name and put in place when the\n"
    "copy has ended; an existing OUTPUT is replaced, the SOURCE never, under any\n"
    "name (a link, a hard link, a descriptor, -).\n"
    "\n"
    "  -h, --help        show this text and end\n"
    "  --version         show the version and end\n"
    "\n"
    "Exit status: 0 when the copy ended, 1 when it failed (the message on\n"
    "standard error), 2 for arguments it does not take, 128 + the signal when\n"
    "interrupted (no output is left then; a reader of its output or its lines\n"
    "gone too: 141).\n";

int runCommandLine(int argc, char** argv) {
  // The runtime:: qualifier is needed, since the bare name would find this two-parameter function.
  // Designated initializers must keep the order in which the struct declares its fields. The
  // options and runBatch belong together: for --upper in out, requestOf looks for the option upper
  // and exactly two operands.
  return runtime::runCommandLine(argc, argv,
                                 {.name = kProgramName,
                                  .usage = kUsage,
                                  .dialogue = run,
                                  .options = kBatchOptions,
                                  .scripted = runBatch,
                                  .scriptedUse = "to copy from a script, give SOURCE and OUTPUT"});
}

}  // namespace filter
