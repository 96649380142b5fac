// The launcher: an EFI application of the test tree that stands in for a legacy
// EFI 1.x shell on real firmware. Booted as the disk's boot file (so that no
// current UEFI Shell exists), it reads \launcher.cfg, installs a signed
// EFI_SHELL_ENVIRONMENT2 on a handle of its own, loads the configured child
// image, puts EFI_SHELL_INTERFACE with the arguments on the child's image handle
// and starts it with consoles that record what the child writes and boot
// services that note the child's look-ups of shell interfaces.
// It then writes the report and the captured text to the volume, says
// "launcher: powering off" on the console and powers the machine off (which
// U-Boot on x86 never does: the runner stops the machine at that line).
//
// \launcher.cfg, UTF-8 lines "key=value" ('#' starts a comment line):
//   image=NAME      the child, a legacy shell name ("fs0:\EFI\Tools\pwd.efi", or
//                   relative to curdir), mapped like the child's own names
//   arg=TEXT        one Argv entry, in order, Argv[0] included; without any, Argv
//                   is the image name alone
//   curdir=TEXT     what CurDir reports, "fs0:\" or "fs0:\EFI\Tools" (default "fs0:\")
//   env=NAME=VALUE  a variable that GetEnv answers (names compare ignoring case)
//   report=PATH     the report, UTF-8 lines (default \launcher-report.txt)
//   conout=PATH     the UCS-2 units written to ConOut, exactly (default \launcher-conout.bin)
//   stderr=PATH     the same for StdErr (default \launcher-stderr.bin)
//   stdin=PATH      the child's StdIn: that file of the boot volume, opened for
//                   reading, its bytes as they are (`prog < file`); without
//                   it StdIn is null and the child reads the console's keys
// PATH names a file on the boot volume, from its root.
//
// Report lines: "image: ...", "curdir: ...", "load: ..." (the image's path on
// the volume), one "call: ..." line per call of the child into the environment
// or of a boot service on a shell interface, then "status: 0x... (NAME)" (the
// child's status, at the firmware's width) or "error: ..." when the launcher
// could not finish.
#pragma once

#include "uefi/uefi.h"

namespace launcher {

using namespace rt;

// A growing pool buffer. A failed allocation marks it Lost and drops the bytes.
struct Buffer {
  UINT8* Data;
  UINTN Length;
  UINTN Capacity;
  bool Lost;
};

void Append(Buffer& Into, const VOID* Bytes, UINTN Count);
void AppendText(Buffer& Into, const CHAR8* Text);
// UCS-2 as UTF-8; a null string as "null".
void AppendWide(Buffer& Into, const CHAR16* Text);
void AppendWide(Buffer& Into, const CHAR16* Text, UINTN Count);
void AppendHex(Buffer& Into, UINT64 Value);
// The status's name from the status table, else its hexadecimal value.
void AppendStatus(Buffer& Into, EFI_STATUS Status);

VOID* Allocate(UINTN Size);
CHAR16* CopyWide(const CHAR16* Text, UINTN Count);
bool SameNameIgnoringCase(const CHAR16* First, UINTN FirstCount, const CHAR16* Second,
                          UINTN SecondCount);

struct Variable {
  CHAR16* Name;
  CHAR16* Value;
};

inline constexpr UINTN MaxArguments = 32;
inline constexpr UINTN MaxVariables = 16;

struct Configuration {
  CHAR16* Image;
  CHAR16* CurDir;
  CHAR16* Argv[MaxArguments + 1];
  UINTN Argc;
  Variable Env[MaxVariables];
  UINTN EnvCount;
  CHAR16* ReportPath;
  CHAR16* ConOutPath;
  CHAR16* StdErrPath;
  CHAR16* StdInPath;
};

// A console that keeps every string written to it and passes it on.
struct RecordingConsole {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Protocol;  // first, so that This finds the record
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* Real;
  Buffer Text;
};

inline constexpr UINTN MaxOtherVolumes = 4;

struct LauncherState {
  EFI_HANDLE Image;
  EFI_SYSTEM_TABLE* System;
  EFI_BOOT_SERVICES* Boot;
  EFI_FILE_PROTOCOL* Root;
  const EFI_DEVICE_PATH_PROTOCOL* VolumePath;  // the boot volume's device nodes
  UINTN VolumePathBytes;                       // without the end node
  // The other volumes, "fs1:" on, in the firmware's handle order.
  const EFI_DEVICE_PATH_PROTOCOL* OtherPaths[MaxOtherVolumes];
  UINTN OtherPathBytes[MaxOtherVolumes];
  UINTN OtherCount;
  Configuration Config;
  EFI_HANDLE EnvironmentHandle;
  EFI_HANDLE ChildImage;
  Buffer Report;
  RecordingConsole ConOut;
  RecordingConsole StdErr;
};

extern constinit LauncherState State;

// The environment: fills and installs it on a new handle.
EFI_STATUS InstallEnvironment();
// A legacy name as the volume's device path plus one file-path node per
// component; null for a name of another device or one that cannot be mapped.
// Components holds the resolved path for the report ("\EFI\Tools\pwd.efi").
EFI_DEVICE_PATH_PROTOCOL* MapName(const CHAR16* Name, Buffer* Components);

// The child's view of the firmware, put into the firmware's own system table
// for the child's run: recording consoles and boot services that note the
// child's look-ups of shell interfaces. False when there is no pool for it.
// EndChildView puts the firmware's entries back; it may be called again.
bool BeginChildView();
void EndChildView();

// Writes the report and the captured text, then powers the machine off.
[[noreturn]] void Finish();
// Notes an error in the report (with the status that caused it), then finishes.
[[noreturn]] void Fail(const CHAR8* What);
[[noreturn]] void Fail(const CHAR8* What, EFI_STATUS Status);

}  // namespace launcher
