// The three standard descriptors of a program, held from the start.
//
// A program started with one of them closed (`prog >&-`, `prog <&-`) would
// hand that number out to the next file it opens: its own signal pipe, an
// output file, and then write its output into the pipe, or its messages into
// a user's file. So at the start every closed one of 0, 1 and 2 is opened on
// /dev/null, and it is noted that it was closed: a closed standard input or
// output named as a program's file ("-") is a host error (EBADF) when it is
// opened, not an empty input or an output that goes nowhere.
//
//   claimStandardStreams();           // started with >&-
//   standardStreamWasClosed(1);       // -> true; fd 1 is now /dev/null
//   descriptorWasOpen(1);             // -> false
#pragma once

namespace runtime::platform {

// Opens each closed one of 0, 1 and 2 on /dev/null (0 for reading, 1 and 2
// for writing) and notes it. Safe to call more than once: a later call
// notes nothing new, as the descriptors are open by then.
void claimStandardStreams();

// Notes which other descriptors the process was started with (a script's
// 3>log, a shell's descriptors left open), once, before the program opens
// any of its own: a scripted run writes to them where a path names one. A
// run on the terminal never asks, and lists nothing.
void noteStartedDescriptors();

// Whether fd (0, 1 or 2) was closed when claimStandardStreams() first found it.
bool standardStreamWasClosed(int fd);

// Whether the process was started with fd open: the user's own descriptor,
// which a scripted run may write to when its path names it (/dev/fd/3), as
// against one the program opened itself. 0, 1 and 2 count unless they were
// closed. Before noteStartedDescriptors(), as if it were called now.
//   started with 3>log: descriptorWasOpen(3) -> true;  descriptorWasOpen(7) -> false
bool descriptorWasOpen(int fd);

}  // namespace runtime::platform
