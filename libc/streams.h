// The stream records and their groups, the flush of all streams at exit, and
// the hooks through which a stream reaches its descriptor.
#pragma once

#include "libc/include/stdio.h"

namespace rt {

inline constexpr UINT16 STREAM_LINE_BUFFERED = 0x0001;
inline constexpr UINT16 STREAM_UNBUFFERED = 0x0002;
inline constexpr UINT16 STREAM_READ = 0x0004;
inline constexpr UINT16 STREAM_WRITE = 0x0008;
inline constexpr UINT16 STREAM_READ_WRITE = 0x0010;
inline constexpr UINT16 STREAM_HELD = 0x0020;  // a free record that freopen is opening
inline constexpr UINT16 STREAM_ERROR = 0x0040;  // a write during a flush failed
inline constexpr UINT16 STREAM_OWNS_BUFFER = 0x0080;  // buffer_base is the library's pool memory
inline constexpr UINT16 STREAM_APPEND = 0x0100;  // "a" mode; the write hook seeks to the end first
inline constexpr UINT16 STREAM_OFFSET_VALID = 0x1000;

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

// Writes out the buffered bytes of a writable stream; 0 or -1 (STREAM_ERROR set).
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
