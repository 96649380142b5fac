#include "libc/exit_close.h"

#include "libc/descriptors.h"
#include "libc/error_pair.h"
#include "libc/streams.h"

namespace rt {
namespace {

// The first failure's pair, kept while the later closes go on.
struct first_failure {
  bool failed = false;
  error_pair pair = NoError;

  VOID note(int result) {
    if (result == 0 || failed) return;
    failed = true;
    pair = keep_error_pair();
  }
};

template <typename Action>
VOID for_each_open_stream(Action action) {
  for (StreamGroup* group = &standard_stream_group; group != nullptr; group = group->next_group) {
    for (INT32 index = 0; index < group->record_count; ++index) {
      FILE* record = &group->records[index];
      if (record->stream_flags != 0) action(record);
    }
  }
}

}  // namespace

int close_all_at_exit() {
  if (runtime_block == nullptr) return 0;
  first_failure failure;
  for_each_open_stream([&](FILE* stream) { failure.note(flush_stream(stream)); });
  // A standard stream whose set-up failed keeps its record but has no
  // descriptor: closing it loses nothing.
  for_each_open_stream([&](FILE* stream) {
    const bool on_descriptor = descriptor_is_open(stream->file_number);
    const int closed = fclose(stream);
    if (on_descriptor) failure.note(closed == 0 ? 0 : -1);
  });
  for (UINTN fd = 0; fd < DescriptorCount; ++fd) {
    if (descriptor_is_open(static_cast<int>(fd))) failure.note(close(static_cast<int>(fd)));
  }
  if (!failure.failed) return 0;
  return restore_error_pair(failure.pair);
}

}  // namespace rt
