// libc/streams.cpp: the FILE record, the standard streams, and reopening,
// flushing and closing a stream.
#pragma once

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

// Mode "r", "w" (create, truncate) or "a" (create, append), each optionally
// followed by '+' (read and write) and 'f' (regular files only); other later
// letters are ignored. Returns the stream, or null with errno set; on failure
// the stream is closed.
FILE* freopen(const char* name, const char* mode, FILE* stream);
// 0, or EOF with errno set; the record is freed in either case.
int fclose(FILE* stream);
// Flushes one writable stream, or every stream in use when given null.
// 0, or EOF.
int fflush(FILE* stream);

}  // namespace rt
