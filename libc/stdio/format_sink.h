// The ISO C formatter's destination and its entry: printf's conversions into
// a buffer that the sink's owner empties (a descriptor, later a FILE) or that
// simply ends (snprintf). Implemented by libc/stdio/format_sink.cpp.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

namespace rt {

struct FormatSink {
  char* Position;
  char* End;
  // Called when a store finds Position at End: empties the buffer into the
  // destination and returns true, or returns false when the rest of the output
  // is only to be counted (a full snprintf buffer, a failed write).
  bool (*Drain)(FormatSink& Sink);
};

// Formats Format with *Arguments (advanced past what it took) into Sink and
// returns the length of the whole output, stored or not. The list is read as
// it stands, never copied: a copy reads back the fields that the caller's
// va_start has just stored, and waiting for those stores cost more than the
// formatting of a short line. A length above
// INT_MAX gives -1 with errno EOVERFLOW, a positional format that names more
// arguments than the formatter keeps -1 with errno EINVAL.
int FormatToSink(FormatSink& Sink, const char* Format, va_list* Arguments);

// A va_list parameter as a pointer to the list it stands for, to read it
// without a copy. What such a parameter holds is va_list itself, or where
// va_list is an array (x86-64's) a pointer to the caller's list.
using ListParameter = decltype(+*static_cast<va_list*>(nullptr));

inline va_list* ListOf(ListParameter& List) {
  if constexpr (sizeof(ListParameter) != sizeof(va_list)) {
    return reinterpret_cast<va_list*>(List);
  } else {
    return reinterpret_cast<va_list*>(&List);
  }
}

}  // namespace rt
