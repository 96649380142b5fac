// The C-library sweep's scenario of the end of a run: a stream with buffered
// bytes and a descriptor that wrote, both left open, written out and closed by
// close_all_at_exit.
#include "sweep/libc_scenarios.h"

#include "libc/exit_close.h"

namespace rt::libc_sweep {

// The stream's flush, its close, then the descriptor's close: each refusal is
// reported (the first one's pair), the other closes still happen, and the
// disk holds what the refused step could not commit as it was before.
const Scenario CloseAtExit = {
    "close everything at exit",
    [](Run& R) {
      R.Fd = open("raw.txt", O_WRONLY | O_CREAT, 0644);
      write(R.Fd, "raw", 3);
      R.Stream = freopen("kept.txt", "w", &spare_streams[0]);
      R.OutStorage.assign(64, 0);
      std::memcpy(R.OutStorage.data(), "kept", 4);
      R.Stream->buffer_base = R.OutStorage.data();
      R.Stream->buffer_position = R.OutStorage.data() + 4;
      R.Stream->buffer_size = 64;
    },
    [](Run& R) {
      Before(R);
      R.Result = close_all_at_exit();
      After(R);
    },
    [](Run& R, Marks, const std::vector<Event>& Events, Findings& Found) {
      Expected E;
      bool Flushed = true;
      bool KeptClosed = true, RawClosed = true;
      const std::string CloseName = R.Legacy ? "File.Close" : "Shell.CloseFile";
      for (const Event& What : Events) {
        if (What.Name == "Shell.WriteFile" || What.Name == "File.Write") {
          Flushed = false;
          E.Fail(What.Status, ErrnoOf(What.Status));
        } else if (What.Name == CloseName) {
          // The stream's descriptor closes first, then raw.txt's.
          (What.Ordinal == 1 ? KeptClosed : RawClosed) = false;
          E.Fail(What.Status, ErrnoOf(What.Status));
        } else if (!FailureInfoEvent(What)) {
          Unclassified(Found, What);
        }
      }
      CheckCResult(R, E, 0, Found);
      Found.ExpectEq(SlotsInUse(), size_t(0), "slots in use");
      Found.ExpectEq(R.Stream->stream_flags, UINT16(0), "the stream is closed");
      // A refused close commits nothing on OVMF's FAT driver.
      Found.ExpectEq(R.Vol->ContentsOnDisk("kept.txt").value_or("?"),
                     std::string(Flushed && KeptClosed ? "kept" : ""), "kept.txt on the disk");
      Found.ExpectEq(R.Vol->ContentsOnDisk("raw.txt").value_or("?"),
                     std::string(RawClosed ? "raw" : ""), "raw.txt on the disk");
    },
    Nothing,
};

}  // namespace rt::libc_sweep
