// The conformance application: the C library used as an application uses it,
// on files, directories, consoles, memory and time, with one report line per check.
// It runs in a scratch directory that its test made, and leaves it as it found
// it. Started with the argument "tz", it runs only the checks whose results
// depend on the "TZ" setting (the test sets "TZ" for that run); with "glyphs",
// only the console's answers to characters of each kind, reported on StdErr
// (the test leaves ConOut unredirected for that run). The full run leaves two
// files open at its end, for the runtime's exit to write out and close.
#include "base/base.h"
#include "base/firmware.h"
#include "entry/shell_entry.h"
#include "libc/streams.h"
#include "shell/shell_context.h"
#include "tests/conformance/checks.h"
#include "tests/conformance/report.h"

namespace conformance {

int Run(UINTN Argc, CHAR16** Argv) {
  bool TimeOnly = Argc >= 2 && Argv[1] != nullptr && StrCompare16(Argv[1], u"tz") == 0;
  if (Argc >= 2 && Argv[1] != nullptr && StrCompare16(Argv[1], u"glyphs") == 0) {
    // ConOut is what is measured, so the report goes to StdErr.
    ReportTo(FirmwareContext.SystemTable->StdErr);
    Begin("conformance");
    Token("part=glyphs");
    End();
    GlyphCalls();
    Begin("end");
    End();
    return 0;
  }
  Begin("conformance");
  Token("part=%a", TimeOnly ? "tz" : "all");
  Token("shell=%a", ShellContext.ShellProtocol != nullptr       ? "current"
                    : ShellContext.LegacyEnvironment != nullptr ? "legacy"
                                                                : "none");
  Token("streams=%a", stdout->file_number == 1 && stderr->file_number == 2 ? "ready" : "broken");
  End();
  if (!TimeOnly) {
    HeapCalls();
    OpenMatrix();
    FileCalls();
    DirectoryCalls();
    DupCalls();
    StatusCalls();
    StreamCalls();
    StdioCalls();
    ConsoleCalls();
    NameCalls();
    FirmwareRenames();
    StatByNameCalls();
    DataCalls();
    MemoryCalls();
  }
  TimeCalls();
  Listing();
  if (!TimeOnly) LeaveFilesOpen();
  Begin("end");
  End();
  return 0;
}

}  // namespace conformance

namespace rt {

int main(UINTN Argc, CHAR16** Argv) { return conformance::Run(Argc, Argv); }

}  // namespace rt
