/*
 * Finds unused stream records and has freopen or attach_descriptor open them, and makes, names and
 * deletes files. tmpfile opens through fopen and then swaps the stream's close hook, so that
 * closing also deletes the file. tmpfile and tmpnam draw their names from one shared counter.
 */
#include "libc/stdio/fopen.h"

#include "base/firmware.h"
#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/stdio/snprintf.h"
#include "libc/stdio/stream_buffer.h"
#include "libc/string/memory_copy.h"

namespace rt {
namespace {

constinit UINT32 temporary_counter = 0;
// Overwritten by each tmpnam call that passes null.
constinit char temporary_name[L_tmpnam] = {};

// A record no stream uses, or null with errno EMFILE.
FILE* free_record() {
  if (!streams_initialised) stream_init();
  for (StreamGroup* group = &standard_stream_group; group != nullptr; group = group->next_group) {
    for (INT32 index = 0; index < group->record_count; ++index) {
      // Zero flags mean unused. Nothing is reserved here: the record stays free until the caller
      // opens it.
      if (group->records[index].stream_flags == 0) return &group->records[index];
    }
  }
  (void)fail_with_errno(EMFILE);
  return nullptr;
}

// The next temporary name into s; the counter wraps at TMP_MAX.
VOID next_temporary_name(char* s) {
  // Counted up before use: the first name is RT00001.TMP, and RT00000.TMP follows RT09999.TMP.
  temporary_counter = (temporary_counter + 1) % TMP_MAX;
  (void)snprintf(s, L_tmpnam, "RT%05u.TMP", static_cast<unsigned>(temporary_counter));
}

// A temporary file's close: the descriptor, then the file, named in the
// auxiliary buffer. The first failure is the answer.
int close_temporary(void* context) {
  FILE* stream = static_cast<FILE*>(context);
  const int closed = stream_close(context);
  // Saved now because remove can set an error of its own.
  const error_pair failure = keep_error_pair();
  const int removed = remove(reinterpret_cast<const char*>(stream->aux_buffer));
  if (closed != 0) return restore_error_pair(failure);
  return removed;
}

// Keeps the name for the stream's close, which deletes the file.
bool mark_temporary(FILE* stream, const char* name, size_t length) {
  stream->aux_buffer = static_cast<UINT8*>(PoolAllocate(length + 1));
  if (stream->aux_buffer == nullptr) return false;
  memcpy(stream->aux_buffer, name, length + 1);
  stream->aux_buffer_size = static_cast<INT32>(length + 1);
  // Set last, so a failed allocation leaves the stream its ordinary close.
  stream->close_hook = close_temporary;
  return true;
}

}  // namespace

FILE* fopen(const char* __restrict pathname, const char* __restrict mode) {
  if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') {
    (void)fail_with_errno(EINVAL);
    return nullptr;
  }
  FILE* stream = free_record();
  return stream == nullptr ? nullptr : freopen(pathname, mode, stream);
}

FILE* fdopen(int fildes, const char* mode) {
  if (!descriptor_is_open(fildes)) {
    (void)fail_with_errno(EBADF);
    return nullptr;
  }
  FILE* stream = free_record();
  return stream == nullptr ? nullptr : attach_descriptor(stream, fildes, mode);
}

int fileno(FILE* stream) {
  if (!stream_is_open(stream) || stream->file_number < 0) return fail_with_errno(EBADF);
  return stream->file_number;
}

int remove(const char* pathname) {
  CHAR16* wide = runtime_block->wide_scratch;
  for (UINTN index = 0;; ++index) {
    // Tested before the store, so the terminator must fit too: the longest name has
    // WideScratchLength - 1 bytes.
    if (index == WideScratchLength) return fail_with_errno(ENAMETOOLONG);
    // Each byte becomes one unit. The cast stops sign extension: E9 gives 00E9, not FFE9.
    wide[index] = static_cast<UINT8>(pathname[index]);
    if (pathname[index] == '\0') break;
  }
  if (wide[0] == 0) return fail_with_errno(ENOENT);
  return delete_file_by_name(wide);
}

FILE* tmpfile(void) {
  char name[L_tmpnam];
  for (int attempt = 0; attempt < TMP_MAX; ++attempt) {
    next_temporary_name(name);
    // The 'x' makes a name already in use fail with EEXIST, which moves on to the next name;
    // another error ends the search.
    FILE* stream = fopen(name, "w+x");
    if (stream == nullptr && errno == EEXIST) continue;
    if (stream == nullptr) return nullptr;
    size_t length = 0;
    while (name[length] != '\0') ++length;
    // Without the mark, fclose would leave the file behind, so the failure path removes it by name
    // and sets errno last, after calls that may change it.
    if (mark_temporary(stream, name, length)) return stream;
    (void)fclose(stream);
    (void)remove(name);
    (void)fail_with_errno(ENOMEM);
    return nullptr;
  }
  (void)fail_with_errno(EEXIST);
  return nullptr;
}

char* tmpnam(char* s) {
  char* into = s != nullptr ? s : temporary_name;
  const int kept = errno;
  for (int attempt = 0; attempt < TMP_MAX; ++attempt) {
    next_temporary_name(into);
    const int fd = open_file(into, O_RDONLY, 0);
    // Only ENOENT proves the name unused; a file that opens, or another error, leads to the next
    // name. The caller's errno is put back either way.
    if (fd < 0 && errno == ENOENT) {
      errno = kept;
      return into;
    }
    if (fd >= 0) (void)close(fd);
  }
  errno = kept;
  return nullptr;
}

}  // namespace rt
