// The standard streams of the process, made safe before anything else opens a file.
#pragma once

// Opens /dev/null on each of the descriptors 0 (for reading), 1 and 2 (for writing) that is
// closed, so that no file or connection the program opens later takes one of their numbers and
// receives what is written to standard output or error. Ends the process with status 1 when
// one is closed and /dev/null cannot be opened.
void OpenStandardStreams();
