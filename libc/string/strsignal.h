// libc/string/strsignal.cpp: the text of a signal number, with Linux's numbers
// and texts; the text of another number says it is unknown.
#pragma once

#include "base/c_names.h"

namespace rt {

RT_C char* strsignal(int signal_number);

}  // namespace rt
