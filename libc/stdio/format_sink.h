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
// returns the length of the whole output, stored or not. A length above
// INT_MAX gives -1 with errno EOVERFLOW, a positional format that names more
// arguments than the formatter keeps -1 with errno EINVAL.
int FormatToSink(FormatSink& Sink, const char* Format, va_list* Arguments);

}  // namespace rt
