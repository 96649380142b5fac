// The buffering of a stream between its calls and its hooks: setting up the
// buffer, turning a stream from writing to reading and back, filling the
// buffer and writing bytes through it (libc/stdio/stream_buffer.cpp).
#pragma once

#include <stddef.h>

#include "libc/streams.h"

namespace rt {

// The size of the buffer that the library gives a stream of its own: a
// console's is written out at line ends; a file's is large, as each firmware
// write costs as much as copying some hundred KiB (make bench's stream
// output on the emulator).
inline constexpr INT32 StreamBufferSize = 1024;
inline constexpr INT32 FileStreamBufferSize = 256 * 1024;

// A record in use; otherwise errno EBADF (the stream was closed).
bool stream_is_open(const FILE* stream);
// Sets the stream's error indicator and, when number is not 0, errno. EOF.
int stream_failure(FILE* stream, int number);
// The stream without a buffer, reading or writing state.
VOID clear_buffering(FILE* stream);
// Readies the stream for reading: pending output written out, a buffer in
// place. 0, or EOF with errno (and the error indicator) set.
int begin_reading(FILE* stream);
// Reads into the empty buffer of a reading stream. 0, or EOF at the end of the
// file (end-of-file indicator set) or on a failed read (error indicator set).
int refill(FILE* stream);
// The next byte of the stream, or EOF.
int read_byte(FILE* stream);
// A reading stream stops reading: the file's position is set back to the
// stream's, before the bytes read ahead (and pushed back), which are dropped.
// 0, or EOF when the seek failed (error indicator set).
int give_back_read_ahead(FILE* stream);
// Readies the stream for writing: read-ahead given back to the file, a buffer
// in place. 0, or EOF with errno (and the error indicator) set.
int begin_writing(FILE* stream);
// Writes count bytes through the buffer; a block at least as large as the
// buffer goes straight to the file. The number of bytes taken.
size_t write_bytes(FILE* stream, const void* data, size_t count);
// Writes count bytes straight to the file (the buffer empty). The number written.
size_t write_direct(FILE* stream, const void* data, size_t count);
// Writes out the buffered bytes of a writable stream that is not reading;
// what a failed write left stays at the front of the buffer for a later try,
// since the calls that put it there reported it taken. 0, or -1 (error
// indicator and errno set).
int write_out(FILE* stream);
// A line-buffered stream is written out when its buffer holds a new line.
int flush_if_line_ended(FILE* stream, const UINT8* from);

}  // namespace rt
