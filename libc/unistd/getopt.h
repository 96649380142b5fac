// getopt: the command-line options of POSIX utilities (libc/unistd/getopt.cpp).
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C constinit char* optarg;
RT_C constinit int optind;
RT_C constinit int opterr;
RT_C constinit int optopt;

// The next option character of argv, as POSIX has it: the options end at the
// first argument that is not one ("-" included) or after "--"; arguments are
// never reordered. '?' for an unknown option or (optstring not starting with
// ':') a missing argument, ':' for a missing argument when it does; a message
// goes to standard error then while opterr is non-zero. -1 at the end.
// Setting optind to 0 or 1 starts a new scan.
RT_C int getopt(int argc, char* const argv[], const char* optstring);

}  // namespace rt
