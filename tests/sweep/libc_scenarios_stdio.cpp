// The C-library sweep's scenario of the stream calls: a file opened "w+",
// written through the buffer and past it, read back and closed.
#include "sweep/libc_scenarios.h"

#include "libc/stdio/block_io.h"
#include "libc/stdio/character_io.h"
#include "libc/stdio/fopen.h"
#include "libc/stdio/fprintf.h"
#include "libc/stdio/positioning.h"
#include "libc/stdio/stream_state.h"

namespace rt::libc_sweep {
namespace {

std::string Written() {
  std::string Out(1500, 'a');
  Out += "12345";
  for (int Index = 0; Index < 3000; ++Index) Out += static_cast<char>('A' + Index % 26);
  return Out;
}

// Each step that fails sets its bit in R.Result; the first failure keeps
// errno, and R.Zones its step and whether the error indicator was set then.
void Note(Run& R, int Step, bool Failed) {
  if (!Failed) return;
  if (R.Result == 0) {
    R.Errno = errno;
    R.Zones = {Step, R.Stream != nullptr && ferror(R.Stream) ? 1 : 0};
  }
  R.Result |= 1LL << Step;
}

// As a careful program does, the steps stop at the first failure: what is on
// the disk is then a beginning of what was to be written.
void WriteAndReadBack(Run& R) {
  const std::string Data = Written();
  Note(R, 1, fputs(Data.substr(0, 1500).c_str(), R.Stream) == EOF);
  if (R.Result == 0) Note(R, 2, fprintf(R.Stream, "%d", 12345) != 5);
  if (R.Result == 0) Note(R, 3, fwrite(Data.data() + 1505, 1, 3000, R.Stream) != 3000);
  if (R.Result == 0) Note(R, 4, fseek(R.Stream, 0, SEEK_SET) != 0);
  if (R.Result != 0) return;
  std::string Back(Data.size() + 10, '\0');
  Back.resize(fread(Back.data(), 1, Back.size(), R.Stream));
  R.Text = Back;
  Note(R, 6, Back.size() != Data.size());
}

}  // namespace

const Scenario StreamWriteRead = {
    "stream w+ write, seek, read",
    [](Run&) {},
    [](Run& R) {
      errno = UntouchedErrno;
      R.Stream = fopen("s.txt", "w+");
      Note(R, 0, R.Stream == nullptr);
      if (R.Stream != nullptr) {
        WriteAndReadBack(R);
        Note(R, 5, fclose(R.Stream) != 0);
        R.Stream = nullptr;
      }
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      const std::string Data = Written();
      const std::optional<std::string> Disk = R.Vol->ContentsOnDisk("s.txt");
      if (Events.empty()) {
        Found.ExpectEq(R.Result, 0LL, "failed steps");
        Found.ExpectEq(R.Text, Data, "read back");
        Found.Expect(Disk == Data, "the disk holds what was written");
        return;
      }
      // Whatever failed, a failure says why, a step that failed while the
      // stream was open set its error indicator, and no byte is wrong or out
      // of order: the read and the disk hold a beginning of what was written.
      if (R.Result != 0) {
        Found.Expect(R.Errno != UntouchedErrno && R.Errno != 0, "a failure sets errno");
        if (R.Zones[0] != 0 && R.Zones[0] != 5) Found.ExpectEq(R.Zones[1], 1, "error indicator");
      } else {
        Found.ExpectEq(R.Text, Data, "read back after a fault that changed nothing");
      }
      Found.Expect(Data.compare(0, R.Text.size(), R.Text) == 0, "read back a beginning");
      if (Disk) Found.Expect(Data.compare(0, Disk->size(), *Disk) == 0, "disk holds a beginning");
    },
    [](Run& R) {
      if (R.Stream != nullptr) fclose(R.Stream);
    },
};

}  // namespace rt::libc_sweep
