// Streams over descriptors, against the simulated firmware under both shell
// generations.
#include "libc_fixture.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/firmware.h"
#include "libc/streams.h"

namespace rt {
namespace testing_support {
namespace {

using ::testing::Values;

// Checks the stream records themselves: their flags, descriptor numbers, hooks and buffers, along
// with the descriptor slots behind them. Cases open a record with freopen, often a spare one
// chosen by index, act on it through fclose, fflush or its hooks, and compare the record with the
// runtime block and the simulated firmware. Buffers are planted by hand so that flushing and
// releasing can be tested without the calls that normally fill them. Records and slots are shared
// state, so cases close what they open.
class StreamTest : public LibcTest {
 protected:
  // The standard-stream set-up of the runtime start-up.
  void OpenStandardStreams() {
    // The order matters: each open takes the lowest free descriptor, so on a fresh block the three
    // streams get 0, 1 and 2.
    ASSERT_EQ(freopen("stdin:", "r", stdin), stdin);
    ASSERT_EQ(freopen("stdout:", "w", stdout), stdout);
    ASSERT_EQ(freopen("stderr:", "w", stderr), stderr);
  }

  // Gives a stream a buffer holding Text, as a buffering layer would.
  void GiveBuffer(FILE* Stream, std::vector<UINT8>& Storage, const std::string& Text) {
    // Text must fit in these 64 bytes. Storage stays the caller's: STREAM_OWNS_BUFFER is not set,
    // and the vector has to live until the stream is flushed or closed.
    Storage.assign(64, 0);
    std::memcpy(Storage.data(), Text.data(), Text.size());
    Stream->buffer_base = Storage.data();
    // A flush writes what lies between the base and this position, so pointing it behind the text
    // marks the whole text as waiting.
    Stream->buffer_position = Storage.data() + Text.size();
    Stream->buffer_size = static_cast<INT32>(Storage.size());
  }

  // The firmware logs and fails calls by name, and the two shell generations reach files through
  // different protocols, so the name has to follow the shell under test.
  std::string WriteCallName() const { return Legacy() ? "File.Write" : "Shell.WriteFile"; }
  std::string GetInfoCallName() const { return Legacy() ? "File.GetInfo" : "Shell.GetFileInfo"; }
};
INSTANTIATE_TEST_SUITE_P(BothShells, StreamTest, Values(ShellKind::Current, ShellKind::Legacy),
                         ShellKindName);

// Index runs from 0 to 16, as the spare group has 17 records.
FILE* Spare(int Index) { return &spare_streams[Index]; }

// Holds only while the records are as they were loaded, so nothing in this case may open a stream.
TEST_P(StreamTest, StaticRecordsAtLoad) {
  EXPECT_EQ(stdin, &standard_streams[0]);
  EXPECT_EQ(stdout, &standard_streams[1]);
  EXPECT_EQ(stderr, &standard_streams[2]);
  const UINT16 Flags[] = {STREAM_READ, STREAM_WRITE, STREAM_WRITE | STREAM_UNBUFFERED};
  for (int Index = 0; Index < 3; ++Index) {
    const FILE& Record = standard_streams[Index];
    EXPECT_EQ(Record.stream_flags, Flags[Index]);
    EXPECT_EQ(Record.file_number, Index);
    EXPECT_EQ(Record.hook_context, &Record);
    EXPECT_EQ(Record.close_hook, &stream_close);
    EXPECT_EQ(Record.read_hook, &stream_read);
    EXPECT_EQ(Record.seek_hook, &stream_seek);
    EXPECT_EQ(Record.write_hook, &stream_write);
    EXPECT_EQ(Record.extension, &standard_stream_extensions[Index]);
    EXPECT_EQ(Record.buffer_base, nullptr);
  }
  // Zero flags are what mark a record as free. Extensions and hooks are not filled in at load; the
  // first valid freopen and the open itself do that.
  for (const FILE& Record : spare_streams) {
    EXPECT_EQ(Record.stream_flags, 0);
    EXPECT_EQ(Record.extension, nullptr);
    EXPECT_EQ(Record.close_hook, nullptr);
  }
  EXPECT_EQ(standard_stream_group.records, standard_streams);
  EXPECT_EQ(standard_stream_group.record_count, 3);
  // The two groups form one chain, standard then spare, ending in null: 3 + 17 = 20 records, as
  // many as there are descriptor slots.
  EXPECT_EQ(standard_stream_group.next_group, &spare_stream_group);
  EXPECT_EQ(spare_stream_group.records, spare_streams);
  EXPECT_EQ(spare_stream_group.record_count, 17);
  EXPECT_EQ(spare_stream_group.next_group, nullptr);
  EXPECT_FALSE(streams_initialised);
}

TEST_P(StreamTest, StandardStreamSetUpOnAFreshBlock) {
  // The exit hook is installed by the first successful set-up and not at load, so a run that opens
  // no stream has nothing to flush.
  EXPECT_EQ(runtime_block->exit_hook, nullptr);
  OpenStandardStreams();
  for (int Index = 0; Index < 3; ++Index) {
    SCOPED_TRACE(Index);
    const DescriptorSlot& Slot = runtime_block->descriptors[Index];
    EXPECT_EQ(standard_streams[Index].file_number, Index);
    EXPECT_EQ(Slot.type_and_mode, 0x1A1FFu);
    EXPECT_EQ(Slot.handle, &runtime_block->console_files[Index].FileProtocol);
  }
  EXPECT_EQ(SlotsInUse(), 3u) << "no descriptor beside the three";
  EXPECT_EQ(stdin->stream_flags, STREAM_READ);
  EXPECT_EQ(stdout->stream_flags, STREAM_WRITE);
  EXPECT_EQ(stderr->stream_flags, STREAM_WRITE) << "the static unbuffered flag is not kept";
  EXPECT_EQ(runtime_block->exit_hook, &flush_at_exit);
  EXPECT_TRUE(streams_initialised);
  for (int Index = 0; Index < 17; ++Index) {
    EXPECT_EQ(spare_streams[Index].extension, &spare_stream_extensions[Index]);
  }

  // They reach the consoles through their hooks.
  EXPECT_EQ(stdout->write_hook(stdout, "out\n", 4), 4);
  EXPECT_EQ(stderr->write_hook(stderr, "err", 3), 3);
  EXPECT_EQ(Fw.ConOut().Text, u"out\r\n");
  EXPECT_EQ(Fw.StdErr().Text, u"err");
  Fw.ConIn().Type(u"k\r");
  CHAR16 Keys[8] = {};
  // The count is in bytes: two keys, 'k' and Enter, at two bytes for each CHAR16.
  EXPECT_EQ(stdin->read_hook(stdin, Keys, sizeof Keys), 4);
  EXPECT_EQ(Keys[0], u'k');

  // Streams stay open at the end of a run; the case closes them.
  for (FILE* Stream : {stdin, stdout, stderr}) EXPECT_EQ(fclose(Stream), 0);
  EXPECT_EQ(SlotsInUse(), 0u);
}

TEST_P(StreamTest, ModeLettersTable) {
  struct ModeCase {
    const char* Mode;
    UINT16 StreamFlags;
    UINT32 OpenFlags;
    const char* ContentAfter;
  };
  // The rows show which letters matter: "rb", "wt" and "wyz" give the same flags as their first
  // letter alone, '+' makes the stream read-write, and 'f' adds 0x4 to the open flags (0x2 becomes
  // 0x6). The bit 0x400 is set in the 'w' rows, which empty the file, and not in the 'a' rows,
  // which keep it.
  const ModeCase Cases[] = {
      {"r", STREAM_READ, 0x0, "hello"},
      {"rb", STREAM_READ, 0x0, "hello"},
      {"r+", STREAM_READ_WRITE, 0x2, "hello"},
      {"w", STREAM_WRITE, 0x601, ""},
      {"wt", STREAM_WRITE, 0x601, ""},
      {"w+", STREAM_READ_WRITE, 0x602, ""},
      {"a", STREAM_WRITE | STREAM_APPEND, 0x209, "hello"},
      {"a+", STREAM_READ_WRITE | STREAM_APPEND, 0x20A, "hello"},
      {"rf", STREAM_READ, 0x4, "hello"},
      {"r+f", STREAM_READ_WRITE, 0x6, "hello"},
      {"wyz", STREAM_WRITE, 0x601, ""},
  };
  for (const ModeCase& Case : Cases) {
    SCOPED_TRACE(Case.Mode);
    // The 'w' rows empty the file, so each row starts from a new one.
    if (Vol->Exists("data.txt")) Vol->Remove("data.txt");
    Vol->AddFile("data.txt", "hello");
    FILE* Stream = Spare(4);
    ASSERT_EQ(freopen("data.txt", Case.Mode, Stream), Stream);
    // The append modes seek to the end while opening and so set STREAM_OFFSET_VALID; it is masked
    // because it tells of the position, not of the mode.
    EXPECT_EQ(Stream->stream_flags & ~STREAM_OFFSET_VALID, Case.StreamFlags);
    // The standard streams are not open in this case and each row closes its stream, so the lowest
    // free descriptor is 0 every time.
    EXPECT_EQ(Stream->file_number, 0);
    EXPECT_EQ(runtime_block->descriptors[0].open_flags, Case.OpenFlags);
    EXPECT_EQ(Stream->hook_context, Stream);
    EXPECT_EQ(Stream->close_hook, &stream_close);
    EXPECT_EQ(Stream->write_hook, &stream_write);
    EXPECT_EQ(fclose(Stream), 0);
    EXPECT_EQ(Vol->Contents("data.txt"), std::optional<std::string>(Case.ContentAfter));
    EXPECT_EQ(SlotsInUse(), 0u);
  }
}

TEST_P(StreamTest, InvalidFirstModeLetter) {
  Vol->AddFile("data.txt", "hello");
  // A free record: the fclose of the failure finds nothing to close.
  for (const char* Mode : {"x", "", "+r", "R"}) {
    SCOPED_TRACE(Mode);
    EXPECT_EQ(freopen("data.txt", Mode, Spare(0)), nullptr);
    EXPECT_EQ(errno, EINVAL) << "the mode's failure, not the close's";
    EXPECT_EQ(Spare(0)->stream_flags, 0);
  }
  EXPECT_FALSE(streams_initialised) << "set up at the first valid mode only";

  // An open stream is closed.
  ASSERT_EQ(freopen("data.txt", "r", Spare(0)), Spare(0));
  // A bad mode costs an open stream its old file: the descriptor is closed and the record freed,
  // even though no new file is ever tried.
  EXPECT_EQ(freopen("data.txt", "x", Spare(0)), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(Spare(0)->stream_flags, 0);
  EXPECT_EQ(Spare(0)->file_number, -1);
  EXPECT_EQ(SlotsInUse(), 0u);
}

TEST_P(StreamTest, FailingOpens) {
  // A free spare record stays free.
  EXPECT_EQ(freopen("missing.txt", "r", Spare(2)), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(Spare(2)->stream_flags, 0);

  // An open stream loses its old descriptor.
  OpenStandardStreams();
  EXPECT_EQ(freopen("missing.txt", "r", stdin), nullptr);
  EXPECT_EQ(errno, ENOENT) << "the close of the old descriptor does not hide the reason";
  EXPECT_EQ(last_efi_status, EFI_NOT_FOUND) << "nor the firmware status behind it";
  EXPECT_EQ(stdin->stream_flags, 0);
  EXPECT_FALSE(descriptor_is_open(0));
  // The failed freopen has already freed the record, so a second close finds a free one and
  // reports EBADF.
  EXPECT_EQ(fclose(stdin), EOF);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(fclose(stdout), 0);
  EXPECT_EQ(fclose(stderr), 0);
}

TEST_P(StreamTest, RetryWhenEveryDescriptorIsTaken) {
  Vol->AddFile("data.txt", "hello");
  OpenStandardStreams();
  // Descriptors 3 to 19 fill the table of 20, so the next open has to fail with EMFILE unless a
  // slot is given up first.
  for (int Fd = 3; Fd < 20; ++Fd) ASSERT_EQ(open("stdin:", O_RDONLY), Fd);

  // A free record has no descriptor of its own to give up.
  EXPECT_EQ(freopen("data.txt", "r", Spare(0)), nullptr);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(Spare(0)->stream_flags, 0);

  // An open stream closes its own descriptor and takes the same number again.
  EXPECT_EQ(freopen("data.txt", "r", stdout), stdout);
  EXPECT_EQ(stdout->file_number, 1);
  EXPECT_FALSE(descriptor_is_console(1));
  EXPECT_EQ(SlotsInUse(), 20u);
  char Buffer[8] = {};
  EXPECT_EQ(stdout->read_hook(stdout, Buffer, 5), 5);
  EXPECT_STREQ(Buffer, "hello");

  for (int Fd = 3; Fd < 20; ++Fd) EXPECT_EQ(close(Fd), 0);
  for (FILE* Stream : {stdin, stdout, stderr}) EXPECT_EQ(fclose(Stream), 0);
}

TEST_P(StreamTest, ReopenKeepsTheStreamsDescriptorNumber) {
  Vol->AddFile("data.txt", "hello");
  OpenStandardStreams();

  // Its number is free again: the open takes it, no dup2 needed.
  ASSERT_EQ(close(1), 0);
  ASSERT_EQ(freopen("data.txt", "r", stdout), stdout);
  EXPECT_EQ(stdout->file_number, 1);
  EXPECT_EQ(SlotsInUse(), 3u);

  // A lower number is free: the new descriptor moves onto the old number.
  ASSERT_EQ(close(0), 0);
  // Clears the log so that the count below covers this freopen alone: data.txt must be closed
  // once, neither left open nor closed twice by the move.
  Fw.ClearCallLog();
  ASSERT_EQ(freopen("stderr:", "w", stdout), stdout);
  EXPECT_EQ(stdout->file_number, 1);
  EXPECT_FALSE(descriptor_is_open(0)) << "the extra slot is closed";
  // Slot 1 now holds the console file of stderr: the open took slot 0, was copied onto 1, and slot
  // 0 was released. That leaves slots 1 and 2 in use.
  EXPECT_EQ(runtime_block->descriptors[1].handle, &runtime_block->console_files[2].FileProtocol);
  EXPECT_EQ(Fw.CallCount(CloseCallName()), 1u) << "data.txt closed once";
  EXPECT_EQ(Fw.OpenFileHandles(), 0u);
  EXPECT_EQ(SlotsInUse(), 2u);

  EXPECT_EQ(fclose(stdout), 0);
  EXPECT_EQ(fclose(stderr), 0);
  EXPECT_FALSE(descriptor_is_open(2));
  EXPECT_EQ(fclose(stdin), -1) << "its descriptor was closed behind its back";
}

TEST_P(StreamTest, RegularFileLetter) {
  Vol->AddFile("data.txt", "hello");
  Vol->AddDirectory("dir");

  EXPECT_EQ(freopen("data.txt", "rf", Spare(1)), Spare(1));
  EXPECT_EQ(fclose(Spare(1)), 0);
  EXPECT_EQ(freopen("stdout:", "wf", Spare(1)), Spare(1)) << "a console reports a regular file";
  EXPECT_EQ(fclose(Spare(1)), 0);

  // The directory does open, and 'f' rejects it afterwards, so the new descriptor and its firmware
  // handle both have to be given back.
  EXPECT_EQ(freopen("dir", "rf", Spare(1)), nullptr);
  EXPECT_EQ(errno, EFTYPE);
  EXPECT_EQ(Spare(1)->stream_flags, 0);
  EXPECT_EQ(SlotsInUse(), 0u);
  EXPECT_EQ(Fw.OpenFileHandles(), 0u);
  EXPECT_EQ(freopen("dir", "r", Spare(1)), Spare(1)) << "without 'f' a directory opens";
  EXPECT_EQ(fclose(Spare(1)), 0);

  // The status cannot be read: its reason stays, the descriptor goes.
  Fw.FailCall(GetInfoCallName(), 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(freopen("data.txt", "rf", Spare(1)), nullptr);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(last_efi_status, EFI_DEVICE_ERROR) << "the close of the new descriptor keeps it";
  EXPECT_EQ(Spare(1)->stream_flags, 0);
  EXPECT_EQ(SlotsInUse(), 0u);
}

TEST_P(StreamTest, AppendStartsAtTheEnd) {
  Vol->AddFile("log.txt", "0123456789");
  FILE* Stream = Spare(3);
  ASSERT_EQ(freopen("log.txt", "a", Stream), Stream);
  // Ten bytes are in the file, so opening for append has already placed the known offset at 10,
  // before anything is written.
  EXPECT_EQ(Stream->file_offset, 10);
  EXPECT_NE(Stream->stream_flags & STREAM_OFFSET_VALID, 0);
  EXPECT_EQ(Stream->write_hook(Stream, "AB", 2), 2);
  EXPECT_EQ(Stream->stream_flags & STREAM_OFFSET_VALID, 0) << "a write forgets the offset";
  EXPECT_EQ(fclose(Stream), 0);
  EXPECT_EQ(Vol->Contents("log.txt"), std::optional<std::string>("0123456789AB"));
}

TEST_P(StreamTest, DescriptorHooks) {
  Vol->AddFile("data.txt", "0123456789");
  FILE* Stream = Spare(5);
  ASSERT_EQ(freopen("data.txt", "r+", Stream), Stream);
  char Buffer[16] = {};
  // The hooks are called directly and take the stream as their context. A seek that works records
  // its result: offset 2, then 2 + 3 = 5 after the read.
  EXPECT_EQ(stream_seek(Stream, 2, SEEK_SET), 2);
  EXPECT_EQ(Stream->file_offset, 2);
  EXPECT_NE(Stream->stream_flags & STREAM_OFFSET_VALID, 0);
  EXPECT_EQ(stream_read(Stream, Buffer, 3), 3);
  EXPECT_STREQ(Buffer, "234");
  EXPECT_EQ(Stream->file_offset, 5) << "a read advances the known offset";
  // 7 is no valid origin. After a failed seek the position is no longer taken as known, so the
  // valid bit must go.
  EXPECT_EQ(stream_seek(Stream, 0, 7), -1);
  EXPECT_EQ(Stream->stream_flags & STREAM_OFFSET_VALID, 0);
  EXPECT_EQ(stream_seek(Stream, 0, SEEK_END), 10);

  // Appending: every write goes to the end first.
  EXPECT_EQ(stream_seek(Stream, 1, SEEK_SET), 1);
  // Set by hand on a stream opened with "r+". The offset is 1 at this point, yet the bytes have to
  // land at 10, which shows that the write looks at the flag and not at the offset.
  Stream->stream_flags |= STREAM_APPEND;
  EXPECT_EQ(stream_write(Stream, "xy", 2), 2);
  EXPECT_EQ(Stream->stream_flags & STREAM_OFFSET_VALID, 0);
  EXPECT_EQ(Vol->Contents("data.txt"), std::optional<std::string>("0123456789xy"));

  int Fd = Stream->file_number;
  EXPECT_EQ(stream_close(Stream), 0);
  EXPECT_FALSE(descriptor_is_open(Fd));
  EXPECT_EQ(stream_read(Stream, Buffer, 1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(Stream->stream_flags & STREAM_OFFSET_VALID, 0);
  // Only the close hook ran, not fclose, so the record is freed by hand; otherwise it would still
  // look open.
  Stream->stream_flags = 0;
}

TEST_P(StreamTest, FcloseOnFreeReadOnlyAndWrittenStreams) {
  Vol->AddFile("data.txt", "hello");
  errno = 0;
  EXPECT_EQ(fclose(Spare(6)), EOF);
  EXPECT_EQ(errno, EBADF);

  ASSERT_EQ(freopen("data.txt", "r", Spare(6)), Spare(6));
  EXPECT_EQ(fclose(Spare(6)), 0);
  EXPECT_EQ(Spare(6)->stream_flags, 0);
  EXPECT_EQ(Spare(6)->file_number, -1);
  EXPECT_EQ(SlotsInUse(), 0u);

  // A written stream: its buffered bytes reach the file before it closes, and
  // every buffer that the library owns is released.
  FILE* Stream = Spare(7);
  ASSERT_EQ(freopen("out.txt", "w", Stream), Stream);
  auto* Owned = static_cast<UINT8*>(PoolAllocate(32));
  std::memcpy(Owned, "buffered", 8);
  Stream->buffer_base = Owned;
  Stream->buffer_position = Owned + 8;
  Stream->buffer_size = 32;
  // Without this flag fclose would leave the buffer alone, since it may belong to the caller. The
  // buffer here comes from the pool, so the library may free it.
  Stream->stream_flags |= STREAM_OWNS_BUFFER;
  Stream->extension->pushback_buffer = static_cast<UINT8*>(PoolAllocate(8));
  Stream->aux_buffer = static_cast<UINT8*>(PoolAllocate(16));
  Stream->aux_buffer_size = 16;
  EXPECT_EQ(fclose(Stream), 0);
  EXPECT_EQ(Vol->Contents("out.txt"), std::optional<std::string>("buffered"));
  EXPECT_EQ(Stream->extension->pushback_buffer, nullptr);
  EXPECT_EQ(Stream->aux_buffer, nullptr);
  EXPECT_EQ(Stream->write_room, 0);
  EXPECT_EQ(Stream->read_count, 0);

  // A push-back buffer in the record's own area is not pool memory.
  ASSERT_EQ(freopen("out.txt", "r", Stream), Stream);
  // This area is part of the record, so freeing it would hand the pool an address it never gave
  // out. FreeFaults counts such a free.
  Stream->extension->pushback_buffer = Stream->inline_area;
  EXPECT_EQ(fclose(Stream), 0);
  EXPECT_EQ(Fw.FreeFaults(), 0u);

  // A failing write or close makes it EOF; the record is freed anyway.
  std::vector<UINT8> Storage;
  ASSERT_EQ(freopen("out.txt", "w", Stream), Stream);
  // The write fails, so "lost" never reaches the file; fclose must report that, yet still give
  // back the record and the descriptor.
  GiveBuffer(Stream, Storage, "lost");
  Fw.FailCall(WriteCallName(), 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(fclose(Stream), EOF);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(Stream->stream_flags, 0);
  EXPECT_EQ(SlotsInUse(), 0u);

  ASSERT_EQ(freopen("out.txt", "r", Stream), Stream);
  // Read before fclose, because the slot is released even when the firmware refuses to close. The
  // handle is then still open and is closed directly at the end of the case.
  auto* Handle = static_cast<SHELL_FILE_HANDLE>(runtime_block->descriptors[0].handle);
  Fw.FailCall(CloseCallName(), 1, EFI_DEVICE_ERROR);
  EXPECT_EQ(fclose(Stream), EOF);
  EXPECT_EQ(Stream->stream_flags, 0);
  EXPECT_EQ(SlotsInUse(), 0u);
  EXPECT_EQ(FileOpTable.CloseFile(Handle), EFI_SUCCESS);
}

TEST_P(StreamTest, ReopenReleasesTheOldBuffering) {
  OpenStandardStreams();
  auto* Owned = static_cast<UINT8*>(PoolAllocate(32));
  // Gives each buffering field a value other than its reset value, so that any one that freopen
  // forgets shows up below. The three pool buffers are the library's to free, the first because of
  // STREAM_OWNS_BUFFER.
  stdin->buffer_base = Owned;
  stdin->buffer_position = Owned + 3;
  stdin->read_count = 7;
  stdin->buffer_size = 32;
  stdin->buffer_counter = 2;
  stdin->stream_flags |= STREAM_OWNS_BUFFER;
  stdin->extension->pushback_buffer = static_cast<UINT8*>(PoolAllocate(4));
  stdin->extension->pushback_size = 4;
  stdin->aux_buffer = static_cast<UINT8*>(PoolAllocate(4));
  stdin->aux_buffer_size = 4;
  ASSERT_EQ(freopen("stdin:", "r", stdin), stdin);
  EXPECT_EQ(stdin->buffer_base, nullptr);
  EXPECT_EQ(stdin->buffer_position, nullptr);
  EXPECT_EQ(stdin->read_count, 0);
  EXPECT_EQ(stdin->buffer_size, 0);
  EXPECT_EQ(stdin->buffer_counter, 0);
  EXPECT_EQ(stdin->extension->pushback_buffer, nullptr);
  EXPECT_EQ(stdin->extension->pushback_size, 0);
  EXPECT_EQ(stdin->aux_buffer, nullptr);
  EXPECT_EQ(stdin->aux_buffer_size, 0);
  EXPECT_EQ(stdin->file_number, 0);
  for (FILE* Stream : {stdin, stdout, stderr}) EXPECT_EQ(fclose(Stream), 0);
}

TEST_P(StreamTest, FflushOnFreeReadOnlyAndWrittenStreams) {
  OpenStandardStreams();
  Fw.ClearCallLog();
  // Flushing all streams passes over the read-only stdin without an error, whereas naming stdin
  // itself fails with EBADF.
  EXPECT_EQ(fflush(nullptr), 0);
  EXPECT_EQ(Fw.CallCount("ConOut.OutputString") + Fw.CallCount("StdErr.OutputString"), 0u);

  errno = 0;
  EXPECT_EQ(fflush(stdin), EOF);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(fflush(Spare(0)), EOF) << "a free record";
  EXPECT_EQ(errno, EBADF);

  // Buffered text goes out on a flush, and the buffer is empty afterwards.
  std::vector<UINT8> OutStorage, ErrStorage;
  GiveBuffer(stdout, OutStorage, "to out\n");
  GiveBuffer(stderr, ErrStorage, "to err");
  // Line buffering changes what the flush leaves behind: write_room goes to 0, where the fully
  // buffered stdout gets its 64 bytes back.
  stderr->stream_flags |= STREAM_LINE_BUFFERED;
  EXPECT_EQ(fflush(stdout), 0);
  EXPECT_EQ(Fw.ConOut().Text, u"to out\r\n");
  EXPECT_EQ(stdout->buffer_position, stdout->buffer_base);
  EXPECT_EQ(stdout->write_room, 64) << "a fully buffered stream has its whole buffer again";
  EXPECT_EQ(fflush(stdout), 0);
  EXPECT_EQ(Fw.ConOut().Text, u"to out\r\n") << "nothing left to write";

  // All streams: every one is flushed even after one fails.
  GiveBuffer(stdout, OutStorage, "fails");
  // Queues one failing status for the console. stdout comes before stderr in the group, so the
  // text of stderr appears only if the walk goes on after the failure, and the result must still
  // be EOF.
  Fw.ConOut().OutputStatuses.push_back(EFI_DEVICE_ERROR);
  EXPECT_EQ(fflush(nullptr), EOF);
  EXPECT_NE(stdout->stream_flags & STREAM_ERROR, 0);
  EXPECT_EQ(Fw.StdErr().Text, u"to err");
  EXPECT_EQ(stderr->write_room, 0) << "a line-buffered stream has no room";
  EXPECT_EQ(stderr->stream_flags & STREAM_ERROR, 0);

  // A read-write stream's bytes are written like any other's.
  Vol->AddFile("data.txt", "hello");
  ASSERT_EQ(freopen("data.txt", "r+", Spare(0)), Spare(0));
  std::vector<UINT8> Storage;
  // The stream is at offset 0, so "XX" replaces "he". "YY" then goes to offset 2 and replaces
  // "ll", which leaves "XXYYo".
  GiveBuffer(Spare(0), Storage, "XX");
  EXPECT_EQ(fflush(Spare(0)), 0);
  EXPECT_EQ(Vol->Contents("data.txt"), std::optional<std::string>("XXllo"));
  GiveBuffer(Spare(0), Storage, "YY");
  EXPECT_EQ(fclose(Spare(0)), 0);
  EXPECT_EQ(Vol->Contents("data.txt"), std::optional<std::string>("XXYYo")) << "and at its close";

  for (FILE* Stream : {stdin, stdout, stderr}) fclose(Stream);
}

// Text the console showed with a warning (a character without a glyph) is
// written: the flush succeeds once, with no error on the stream.
TEST_P(StreamTest, AConsoleWarningIsNoStreamError) {
  OpenStandardStreams();
  std::vector<UINT8> Storage;
  // The byte 0xE9 is the character without a glyph; the expected console text has U+2591 in its
  // place.
  GiveBuffer(stdout, Storage, "caf\xE9\n");
  Fw.ConOut().Clear();
  Fw.ConOut().OutputStatuses.push_back(EFI_WARN_UNKNOWN_GLYPH);
  EXPECT_EQ(fflush(stdout), 0);
  EXPECT_EQ(stdout->stream_flags & STREAM_ERROR, 0);
  EXPECT_EQ(Fw.ConOut().Outputs.size(), 1u) << "shown once, not retried";
  EXPECT_EQ(Fw.ConOut().Text, u"caf\u2591\r\n");
  EXPECT_EQ(last_efi_status, EFI_WARN_UNKNOWN_GLYPH);
  for (FILE* Stream : {stdin, stdout, stderr}) fclose(Stream);
}

// A console may take fewer bytes than it was given; the flush goes on.
TEST_P(StreamTest, FlushLoopsOverPartialWrites) {
  // Static because the hook is a plain function pointer and its lambda can capture nothing. It
  // outlives one run of the case, hence the clear.
  static std::string Received;
  Received.clear();
  // A record of the test's own, outside both groups, so no walk over the streams finds it and it
  // needs no close.
  FILE Stream = {};
  StreamExtension Extension = {};
  Stream.extension = &Extension;
  Stream.stream_flags = STREAM_WRITE;
  Stream.hook_context = &Stream;
  Stream.write_hook = [](void*, const void* Buffer, UINT32 Count) -> INT32 {
    // Takes three bytes at most, so the ten bytes need four calls: 3, 3, 3 and 1.
    UINT32 Taken = Count < 3 ? Count : 3;
    Received.append(static_cast<const char*>(Buffer), Taken);
    return static_cast<INT32>(Taken);
  };
  std::vector<UINT8> Storage;
  GiveBuffer(&Stream, Storage, "abcdefghij");
  EXPECT_EQ(flush_stream(&Stream), 0);
  EXPECT_EQ(Received, "abcdefghij");

  // A write that takes nothing has to count as an error; a flush that merely went on would never
  // end.
  Stream.write_hook = [](void*, const void*, UINT32) -> INT32 { return 0; };
  GiveBuffer(&Stream, Storage, "x");
  EXPECT_EQ(flush_stream(&Stream), -1);
  EXPECT_NE(Stream.stream_flags & STREAM_ERROR, 0);

  // The hook still returns 0 and would make a flush fail, so a result of 0 shows that it was not
  // called.
  Stream.stream_flags = STREAM_READ;
  EXPECT_EQ(flush_stream(&Stream), 0) << "only a writable stream is flushed";
}

TEST_P(StreamTest, ExitHookWritesOutAndClosesEveryStream) {
  OpenStandardStreams();
  Vol->AddFile("data.txt", "");
  // The last spare record, so the exit walk has to reach the end of the second group to find it.
  ASSERT_EQ(freopen("data.txt", "w", Spare(16)), Spare(16));
  std::vector<UINT8> OutStorage, FileStorage;
  GiveBuffer(stdout, OutStorage, "bye");
  GiveBuffer(Spare(16), FileStorage, "kept");
  // Called through the runtime block, as at the end of a run. It has to flush before it closes,
  // because "bye" and "kept" exist only in the planted buffers.
  runtime_block->exit_hook();
  EXPECT_EQ(Fw.ConOut().Text, u"bye");
  EXPECT_EQ(Vol->ContentsOnDisk("data.txt"), std::optional<std::string>("kept"));
  for (FILE* Stream : {stdin, stdout, stderr, Spare(16)}) EXPECT_EQ(Stream->stream_flags, 0);
  EXPECT_EQ(SlotsInUse(), 0u);
}

}  // namespace
}  // namespace testing_support
}  // namespace rt
