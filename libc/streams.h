// The FILE record, the standard streams, reopening, flushing and closing a
// stream (libc/streams.cpp); the stream records and their groups, the flush of
// all streams at exit, and the hooks through which a stream reaches its
// descriptor.
#pragma once

#include "base/c_names.h"
#include "uefi/types.h"

namespace rt {

inline constexpr int EOF = -1;

struct StreamExtension;

// The hooks get the stream's hook_context, which is the stream itself.
using StreamCloseHook = int (*)(void* context);
using StreamReadHook = INT32 (*)(void* context, void* buffer, UINT32 count);
using StreamSeekHook = INT64 (*)(void* context, INT64 offset, int whence);
using StreamWriteHook = INT32 (*)(void* context, const void* buffer, UINT32 count);

struct FILE {
  UINT8* buffer_position;
  INT32 read_count;  // bytes left to read in the buffer
  INT32 write_room;  // room left to write in the buffer
  UINT16 stream_flags;  // 0: the record is free
  INT16 file_number;  // the descriptor, -1 when there is none
  UINT8* buffer_base;  // null: no buffer
  INT32 buffer_size;
  INT32 buffer_counter;
  void* hook_context;
  StreamCloseHook close_hook;
  StreamReadHook read_hook;
  StreamSeekHook seek_hook;
  StreamWriteHook write_hook;
  StreamExtension* extension;
  UINT8 inline_area[4];  // the push-back buffer may point here; never freed
  UINT8* aux_buffer;  // pool memory, released on reopen and close
  INT32 aux_buffer_size;
  INT64 file_offset;  // the descriptor's position while STREAM_OFFSET_VALID is set
};

// stdin, stdout and stderr, in that order. Static records: they are open on
// descriptors 0, 1 and 2 from the start and need no set-up before use.
extern constinit FILE standard_streams[3];

// Pointers to the records, not macros, so that the names stay in the namespace.
inline constexpr FILE* stdin = &standard_streams[0];
inline constexpr FILE* stdout = &standard_streams[1];
inline constexpr FILE* stderr = &standard_streams[2];
// The same pointers under the C names that <stdio.h>'s stdin, stdout and stderr
// stand for: an application sees FILE as an incomplete type.
RT_C FILE* const __stdinp;
RT_C FILE* const __stdoutp;
RT_C FILE* const __stderrp;

// Mode "r", "w" (create, truncate) or "a" (create, append), each optionally
// followed by '+' (read and write) and 'f' (regular files only); other later
// letters are ignored. Returns the stream, or null with errno set; on failure
// the stream is closed.
RT_C FILE* freopen(const char* name, const char* mode, FILE* stream);
// Opens a free record on descriptor fd (fdopen) with a freopen mode, nothing
// truncated; the record stays free when the mode is bad (null, errno EINVAL).
FILE* attach_descriptor(FILE* stream, int fd, const char* mode);
// 0, or EOF with errno set; the record is freed in either case.
RT_C int fclose(FILE* stream);
// Flushes one writable stream, or every stream in use when given null; an
// update stream that is reading gives back its read-ahead instead (the file's
// position becomes the stream's). 0, or EOF.
RT_C int fflush(FILE* stream);

inline constexpr UINT16 STREAM_LINE_BUFFERED = 0x0001;
inline constexpr UINT16 STREAM_UNBUFFERED = 0x0002;
inline constexpr UINT16 STREAM_READ = 0x0004;
inline constexpr UINT16 STREAM_WRITE = 0x0008;
inline constexpr UINT16 STREAM_READ_WRITE = 0x0010;
inline constexpr UINT16 STREAM_HELD = 0x0020;  // a free record that freopen is opening
inline constexpr UINT16 STREAM_ERROR = 0x0040;  // a write during a flush failed
inline constexpr UINT16 STREAM_OWNS_BUFFER = 0x0080;  // buffer_base is the library's pool memory
inline constexpr UINT16 STREAM_APPEND = 0x0100;  // "a" mode; the write hook seeks to the end first
inline constexpr UINT16 STREAM_READING = 0x0200;  // the buffer holds read-ahead bytes
inline constexpr UINT16 STREAM_WRITING = 0x0400;  // the buffer holds bytes to write out
inline constexpr UINT16 STREAM_AT_END = 0x0800;  // the end-of-file indicator
inline constexpr UINT16 STREAM_OFFSET_VALID = 0x1000;
inline constexpr UINT16 STREAM_BUFFERING_SET = 0x2000;  // setvbuf chose; a console does not

struct StreamExtension {
  UINT8* pushback_buffer;  // null, the stream's inline_area, or pool memory
  INT32 pushback_size;
};

struct StreamGroup {
  StreamGroup* next_group;
  INT32 record_count;
  FILE* records;
};

inline constexpr int StandardStreamCount = 3;
inline constexpr int SpareStreamCount = 17;

extern constinit FILE spare_streams[SpareStreamCount];
extern constinit StreamExtension standard_stream_extensions[StandardStreamCount];
extern constinit StreamExtension spare_stream_extensions[SpareStreamCount];
// The standard group first; its next group is the spare group.
extern constinit StreamGroup standard_stream_group;
extern constinit StreamGroup spare_stream_group;
extern constinit bool streams_initialised;

// Writes out the buffered bytes of a writable stream before it closes; 0 or -1
// (STREAM_ERROR set). Read-ahead is not output: a stream that is reading has
// nothing to write. fflush keeps what a failed write left (write_out).
int flush_stream(FILE* stream);
// The runtime block's exit hook: writes out and closes every stream and
// descriptor (close_all_at_exit), result dropped.
VOID flush_at_exit();
// Links the spare records to their extensions and sets the exit hook.
VOID stream_init();

int stream_close(void* context);
INT32 stream_read(void* context, void* buffer, UINT32 count);
INT64 stream_seek(void* context, INT64 offset, int whence);
INT32 stream_write(void* context, const void* buffer, UINT32 count);

// Tests only: puts every stream record, extension, group and streams_initialised
// back to the values they have at load, as a new run of the image would see them.
VOID reset_streams_for_testing();

}  // namespace rt
