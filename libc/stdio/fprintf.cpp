/*
 * Lets the formatter store its characters in a stream's own buffer, or in a small stack buffer for
 * an unbuffered stream, and passes them on when that fills and once more at the end. The stream
 * variants all end in vfprintf, which prepares the stream, attaches a sink, formats, hands over
 * the tail and then brings the stream's room count up to date. The allocating variants format
 * twice instead, first to measure and then to store.
 */
#include "libc/stdio/fprintf.h"

#include "libc/error_pair.h"
#include "libc/stdio/format_sink.h"
#include "libc/stdio/snprintf.h"
#include "libc/stdio/stream_buffer.h"
#include "libc/stdlib/malloc.h"

namespace rt {
namespace {

// The formatter's output into the stream's buffer; an unbuffered stream's
// goes through a buffer on the stack, written out at every drain.
struct StreamSink {
  FormatSink Sink;
  FILE* Stream;
  char* Start;  // where the output since the last drain begins
  bool Failed;
  char Stack[128];
};

bool Unbuffered(const FILE* Stream) { return (Stream->stream_flags & STREAM_UNBUFFERED) != 0; }

// Hands the bytes formatted since the last drain to the stream.
bool Hand(StreamSink& Out) {
  FILE* Stream = Out.Stream;
  if (Unbuffered(Stream)) {
    const size_t Count = size_t(Out.Sink.Position - Out.Start);
    // A short write counts as a failure, and Position then stays where it was.
    if (write_direct(Stream, Out.Start, Count) != Count) return false;
    Out.Sink.Position = Out.Start;
    return true;
  }
  // The stream learns of the new bytes only here, so its position must move before the flush looks
  // at them.
  Stream->buffer_position = reinterpret_cast<UINT8*>(Out.Sink.Position);
  return flush_if_line_ended(Stream, reinterpret_cast<UINT8*>(Out.Start)) == 0;
}

bool Drain(FormatSink& Sink) {
  // Sink is the first member of its StreamSink.
  StreamSink& Out = *reinterpret_cast<StreamSink*>(&Sink);
  FILE* Stream = Out.Stream;
  // Handing over need not empty a stream's buffer, so a buffered stream is also written out to
  // make room.
  if (!Hand(Out) || (!Unbuffered(Stream) && write_out(Stream) != 0)) {
    Out.Failed = true;
    return false;
  }
  if (!Unbuffered(Stream)) {
    Out.Start = reinterpret_cast<char*>(Stream->buffer_base);
    Out.Sink.Position = Out.Start;
  }
  return true;
}

VOID Attach(StreamSink& Out, FILE* Stream) {
  Out.Stream = Stream;
  Out.Failed = false;
  if (Unbuffered(Stream)) {
    Out.Start = Out.Stack;
    Out.Sink = {Out.Stack, Out.Stack + sizeof Out.Stack, Drain};
    return;
  }
  Out.Start = reinterpret_cast<char*>(Stream->buffer_position);
  Out.Sink = {Out.Start, reinterpret_cast<char*>(Stream->buffer_base + Stream->buffer_size),
              Drain};
}

}  // namespace

int vfprintf(FILE* __restrict stream, const char* __restrict format, va_list arg) {
  if (begin_writing(stream) != 0) return -1;
  StreamSink Out;
  Attach(Out, stream);
  const int Length = FormatToSink(Out.Sink, format, ListOf(arg));
  // After a failed drain the bytes are not handed over a second time.
  if (!Out.Failed && !Hand(Out)) Out.Failed = true;
  // The formatter moved the position without counting down write_room, so it is worked out anew:
  // 24 bytes held in a buffer of 1024 leave 1000.
  if (!Unbuffered(stream) && (stream->stream_flags & STREAM_LINE_BUFFERED) == 0) {
    stream->write_room = stream->buffer_size -
                         INT32(stream->buffer_position - stream->buffer_base);
  }
  return Out.Failed ? -1 : Length;
}

int fprintf(FILE* __restrict stream, const char* __restrict format, ...) {
  va_list Arguments;
  va_start(Arguments, format);
  const int Length = vfprintf(stream, format, Arguments);
  va_end(Arguments);
  return Length;
}

int vprintf(const char* __restrict format, va_list arg) { return vfprintf(stdout, format, arg); }

int printf(const char* __restrict format, ...) {
  va_list Arguments;
  va_start(Arguments, format);
  const int Length = vfprintf(stdout, format, Arguments);
  va_end(Arguments);
  return Length;
}

int vasprintf(char** __restrict strp, const char* __restrict format, va_list ap) {
  *strp = nullptr;
  // Each pass uses up its list, so both work on copies of ap.
  va_list Measure;
  va_copy(Measure, ap);
  const int Length = vsnprintf(nullptr, 0, format, Measure);
  va_end(Measure);
  if (Length < 0) return -1;
  // The cast comes before the addition, so a length of INT_MAX does not overflow; "abc" takes 4
  // bytes.
  char* Text = static_cast<char*>(malloc(size_t(Length) + 1));
  if (Text == nullptr) return -1;
  va_list Store;
  va_copy(Store, ap);
  (void)vsnprintf(Text, size_t(Length) + 1, format, Store);
  va_end(Store);
  *strp = Text;
  return Length;
}

int asprintf(char** __restrict strp, const char* __restrict format, ...) {
  va_list Arguments;
  va_start(Arguments, format);
  const int Length = vasprintf(strp, format, Arguments);
  va_end(Arguments);
  return Length;
}

}  // namespace rt
