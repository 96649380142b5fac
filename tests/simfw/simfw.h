// The simulated firmware: an EFI system table, boot services, consoles,
// in-memory FAT-like volumes and both shell generations, all inside the test
// process, with a call log, pool accounting and fault injection.
//
// One sim::Firmware is live at a time (the firmware callbacks reach it through
// a static pointer); a test creates one per case. Every callback is a plain
// function with the EFIAPI convention of the host build, so the built IA32
// image can call into it from a 32-bit host process as well (its cdecl calls
// pass 64-bit arguments in two 4-byte stack slots, as the -m32 host does).
//
// Typical use:
//   sim::Firmware Fw;
//   sim::Volume& Disk = Fw.AddVolume();        // FS0:, fs0:
//   Disk.AddFile("EFI\\a.txt", "text");
//   Fw.StartLegacyShell();                      // or StartCurrentShell()
//   Fw.SetCurrentDirectory("FS0:\\EFI");
//   Fw.Attach();                                // rt::FirmwareContext -> Fw
//   ... run the system's code, or sim::RunImageEntry(Fw) ...
//   EXPECT_EQ(Fw.Problems(), "");               // no leak, nothing left open
//
// Call names, used by the call log and by FailCall:
//   boot services     "AllocatePool", "FreePool", "OpenProtocol", "CloseProtocol",
//                     "HandleProtocol", "LocateProtocol", "LocateHandle",
//                     "LocateDevicePath", "WaitForEvent", "CheckEvent", "RaiseTPL",
//                     "RestoreTPL", "CopyMem", "SetMem"; every other member by its
//                     UEFI name (recorded, answers EFI_UNSUPPORTED)
//   consoles          "ConOut.<member>", "StdErr.<member>", "ConIn.<member>"
//   file system       "OpenVolume"
//   files             "File.<member>" (Open, Close, Delete, Read, Write, GetPosition,
//                     SetPosition, GetInfo, SetInfo, Flush), for every file handle
//                     the firmware or the shell hands out
//   current shell     "Shell.<member>" (EFI_SHELL_PROTOCOL member names)
//   legacy shell      "ShellEnv.<member>" (EFI_SHELL_ENVIRONMENT2: CurDir, GetEnv,
//                     NameToPath; the others are recorded, answering null/unsupported)
//
// What a Call record holds, by call (fields not named are zero/empty):
//   AllocatePool        Arg = memory type, Arg2 = size, Result = buffer given
//   FreePool            Target = buffer
//   OpenProtocol        Target = handle, Guid, Agent, Controller, Attributes,
//                       Result = interface given
//   CloseProtocol       Target = handle, Guid, Agent, Controller
//   HandleProtocol      Target = handle, Guid, Result = interface
//   LocateProtocol      Guid, Target = registration, Result = interface
//   LocateHandle        Arg = search type, Guid, Arg2 = buffer size in, Out = size out,
//                       Result = buffer
//   LocateDevicePath    Guid, Target = device path given, Result = device handle,
//                       Out = bytes of the path consumed
//   WaitForEvent        Arg = number of events, Target = first event, Out = index
//   <Con>.OutputString  Target = This, Text = the string
//   <Con>.QueryMode     Target = This, Arg = mode number, Out = columns, Out2 = rows
//   <Con>.SetCursorPosition  Target = This, Arg = column, Arg2 = row
//   ConIn.ReadKeyStroke Target = This, Out = ScanCode << 16 | UnicodeChar
//   OpenVolume          Target = This, Result = root handle
//   File.Open           Target = This, Text = name, Arg = mode, Arg2 = attributes,
//                       Result = new handle
//   File.Read/Write     Target = This, Arg = size in, Out = size out, Result = buffer
//   File.GetPosition    Target = This, Out = position;  File.SetPosition: Arg = position
//   File.GetInfo        Target = This, Guid, Arg = size in, Out = size out, Result = buffer
//   File.SetInfo        Target = This, Guid, Arg = size, Result = buffer
//   File.Close/Delete/Flush  Target = This
//   Shell.GetEnv, Shell.GetCurDir, ShellEnv.GetEnv, ShellEnv.CurDir, ShellEnv.NameToPath
//                       Target = the name pointer (null stays null), Text = the name,
//                       Result = the answer
//   Shell.OpenFileByName  Text = name, Arg = mode, Result = handle
//   Shell.CreateFile    Text = name, Arg = attributes, Result = handle
//   Shell.<file member> Target = file handle; ReadFile/WriteFile: Arg = size in,
//                       Out = size out; Get/SetFilePosition: Out / Arg = position;
//                       GetFileSize: Out = size; GetFileInfo: Result = record;
//                       SetFileInfo: Result = the record given
// A call that returns a pointer is logged with Status EFI_SUCCESS when the
// pointer is non-null and EFI_NOT_FOUND when it is null.
//
// Calls that the firmware or the shell make internally (the shell's file
// members reaching the volume's file handles) are neither logged nor subject to
// FailCall; only the outer call is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/firmware.h"
#include "entry/image_entry.h"
#include "tests/efi_time.h"
#include "uefi/uefi.h"

namespace sim {

using namespace rt;

// ---------------------------------------------------------------------------
// Small helpers

bool SameGuid(const EFI_GUID& First, const EFI_GUID& Second);
// "EFI_SHELL_PROTOCOL" and the like for the GUIDs the system declares, else the
// registry form {XXXXXXXX-XXXX-...}.
std::string GuidName(const EFI_GUID& Guid);
// The table's name of a status ("EFI_NOT_FOUND"), else its hexadecimal value.
std::string StatusName(EFI_STATUS Status);
std::u16string Widen(std::string_view Text);
// Keeps the low byte of each unit; for readable assertions.
std::string Narrow(std::u16string_view Text);

// MakeTime (tests/efi_time.h): an EFI_TIME of a calendar time, no zone given.
using rt::MakeTime;

// Builds device paths byte by byte. Every node gets a correct little-endian
// length unless RawNode gives another.
class DevicePathBuilder {
 public:
  DevicePathBuilder& Acpi(UINT32 Hid, UINT32 Uid);           // type 2, subtype 1, 12 bytes
  DevicePathBuilder& Pci(UINT8 Device, UINT8 Function);      // type 1, subtype 1, 6 bytes
  DevicePathBuilder& HardDrive(UINT32 Partition);            // type 4, subtype 1, 42 bytes
  DevicePathBuilder& FilePath(std::u16string_view Name);     // type 4, subtype 4, name + NUL
  // Any node; Length is written as given (a malformed length on purpose).
  DevicePathBuilder& RawNode(UINT8 Type, UINT8 SubType, UINT16 Length,
                             const std::vector<UINT8>& Payload);
  DevicePathBuilder& Append(const std::vector<UINT8>& Bytes);
  DevicePathBuilder& End();                                  // 0x7F/0xFF, 4 bytes
  const std::vector<UINT8>& Bytes() const { return Bytes_; }

 private:
  std::vector<UINT8> Bytes_;
};

// "Acpi(0x41D0,0)/Pci(1,0)/HD(1)/File(a)/End", walking at most MaxBytes bytes
// and stopping at a node shorter than its header ("Bad(len)").
std::string DescribeDevicePath(const EFI_DEVICE_PATH_PROTOCOL* Path, size_t MaxBytes = 4096);
// Bytes up to and including the end node (none past a malformed node).
std::vector<UINT8> DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL* Path, size_t MaxBytes = 4096);

// ---------------------------------------------------------------------------
// The call log

struct Call {
  std::string Name;
  EFI_STATUS Status = EFI_SUCCESS;
  const void* Target = nullptr;
  EFI_GUID Guid = {};
  bool HasGuid = false;
  EFI_HANDLE Agent = nullptr;
  EFI_HANDLE Controller = nullptr;
  UINT32 Attributes = 0;
  UINT64 Arg = 0;
  UINT64 Arg2 = 0;
  UINT64 Out = 0;
  UINT64 Out2 = 0;
  std::u16string Text;
  const void* Result = nullptr;
  bool Injected = false;  // the status came from FailCall, the call did nothing
};

// "OpenProtocol(0x.., EFI_SHELL_PROTOCOL_GUID) = EFI_SUCCESS" and the like.
std::string Describe(const Call& Entry);

enum class Repeat { Once, FromThenOn };

// ---------------------------------------------------------------------------
// Pool memory

struct PoolBlock {
  const void* Address = nullptr;
  UINTN Size = 0;
  EFI_MEMORY_TYPE Type = EfiBootServicesData;
  UINT64 Serial = 0;          // 1 for the first allocation of the run
  bool ShellOwned = false;    // handed out by a shell as its own text or path
  bool LeakAllowed = false;   // shell-owned, or marked by the test
};

// One allocation request, in the order the firmware saw them.
struct AllocationRequest {
  size_t Number = 0;          // 1 for the first request since the firmware was made
  EFI_MEMORY_TYPE Type = EfiBootServicesData;
  UINTN Size = 0;
  bool ByFirmware = false;    // the firmware's or a shell's own, not an AllocatePool call
  bool Failed = false;
  const void* Address = nullptr;  // the block given, null when the request failed
};

struct PoolTotals {
  size_t Blocks = 0;
  UINT64 Bytes = 0;
};

// ---------------------------------------------------------------------------
// Consoles

struct OutputCall {
  std::u16string Text;
  EFI_STATUS Status = EFI_SUCCESS;
};

// A text output (ConOut or StdErr). Protocol's address is what the system table holds.
struct TextOutput {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL Protocol = {};
  SIMPLE_TEXT_OUTPUT_MODE Mode = {};   // MaxMode follows Modes.size(); Mode 0, cursor 0,0
  std::string Name;                    // "ConOut" or "StdErr"
  std::u16string Text;                 // everything shown: calls not answered with an error
  std::vector<OutputCall> Outputs;     // every OutputString call, error ones too
  // Columns and rows of each mode number; QueryMode of another number gives EFI_UNSUPPORTED.
  std::vector<std::pair<UINTN, UINTN>> Modes = {{80, 25}, {80, 50}, {100, 31}};
  // Statuses for the next OutputString calls, in order; when empty, EFI_SUCCESS.
  // An error status shows nothing; a warning shows the text. As the firmware's
  // text console does, OutputString shows every character and answers
  // EFI_SUCCESS, also for one it has no glyph for, while TestString answers
  // EFI_UNSUPPORTED for a text with such a character (the glyphs are ASCII,
  // BS, TAB, LF, CR, the arrows, some box drawing and blocks: the conformance
  // report's "glyph-set" lines).
  std::deque<EFI_STATUS> OutputStatuses;
  // As U-Boot's console does: TestString accepts every character.
  bool TestAcceptsEverything = false;
  EFI_STATUS QueryModeStatus = EFI_SUCCESS;  // not EFI_SUCCESS: QueryMode answers it

  std::string NarrowText() const { return Narrow(Text); }
  void Clear();  // forgets Text and Outputs
};

// The console input: a queue of scripted keys and the WaitForKey event.
struct TextInput {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL Protocol = {};
  std::deque<EFI_INPUT_KEY> Keys;
  // True: a key is available to ReadKeyStroke only after a WaitForEvent has
  // signalled it, so a reader that never waits sees EFI_NOT_READY.
  bool KeysNeedWait = false;
  // WaitForEvent on the key event with no key queued: a real firmware would
  // block for ever, the simulation answers this instead.
  EFI_STATUS EmptyWaitStatus = EFI_DEVICE_ERROR;
  size_t WaitCount = 0;
  size_t ReadCount = 0;

  void Type(std::u16string_view Text);               // one key per unit, ScanCode 0
  void Press(UINT16 ScanCode, CHAR16 UnicodeChar = 0);
};

// ---------------------------------------------------------------------------
// Volumes

struct Node;  // a file or directory of a volume (the implementation's own)

// What a test sees of a file or directory.
struct Entry {
  std::u16string Name;
  bool Directory = false;
  UINT64 Attribute = 0;  // EFI_FILE_* bits, EFI_FILE_DIRECTORY included for directories
  UINT64 FileSize = 0;
  EFI_TIME CreateTime = {};
  EFI_TIME LastAccessTime = {};
  EFI_TIME ModificationTime = {};
};

// Whose FAT driver the volume answers like. The emulator tests show both:
// - Ovmf, the EDK II driver of Debian's OVMF (and the default): as described at
//   Volume below.
// - UBoot, U-Boot's UEFI file protocol over its FAT driver, where it answers
//   otherwise:
//   - GetInfo gives no attribute but EFI_FILE_DIRECTORY, all-zero times, no
//     size for a directory (FileSize and PhysicalSize 0) and a file's
//     PhysicalSize equal to its FileSize; a directory read gives the same, but
//     with the attributes as they are kept (those of "." and ".." are
//     EFI_FILE_DIRECTORY | EFI_FILE_ARCHIVE);
//   - SetInfo answers EFI_SUCCESS to new attributes and times, whatever their
//     year, and keeps none of them;
//   - a write ends the file after the bytes it wrote (a write of no bytes
//     changes nothing), and one that starts past the end fails with
//     EFI_DEVICE_ERROR and writes nothing; a null buffer is refused
//     (EFI_INVALID_PARAMETER) even for no bytes; a full volume and
//     write-protected media fail a write with EFI_DEVICE_ERROR; every write
//     reaches the disk at once;
//   - the read-only attribute is not looked at, and on write-protected media
//     an existing file opens for writing all the same, and a name to create
//     is not found (EFI_NOT_FOUND);
//   - a read of no bytes from a file delivers the rest of the file into the
//     buffer, past the size it was given, and reports that many bytes;
//   - a name with a unit beyond ASCII or a leading dot that another system
//     wrote (a test helper's file or directory) is not found; its own it finds.
//   - SetInfo refuses every new name (EFI_ACCESS_DENIED), one that differs in
//     case only too: it renames and moves nothing (seen on the emulator);
//   What the tests have not seen (size changes through SetInfo, the times of
//   directory entries) is as on Ovmf.
enum class FatDriver { Ovmf, UBoot };

struct VolumeOptions {
  // Mapping names; empty gives "FS<n>:" and "fs<n>:" for the n-th volume (from 0).
  std::u16string MapName;
  std::u16string LegacyMapName;
  // The volume's device path; empty gives Acpi(PNP0A03,0)/Pci(n+1,0)/HD(1)/End.
  std::vector<UINT8> DevicePath;
  bool ReadOnly = false;       // write-protected media
  UINT64 Capacity = 0;         // bytes of file data; 0: no limit (else EFI_VOLUME_FULL)
  UINT32 ClusterSize = 512;    // PhysicalSize is FileSize rounded up to it
  // Names given to Open longer than this many units are refused with
  // NameLimitStatus; 0: no limit.
  size_t NameLimit = 0;
  EFI_STATUS NameLimitStatus = EFI_INVALID_PARAMETER;
  FatDriver Driver = FatDriver::Ovmf;
};

class Firmware;

// An in-memory volume with EFI_SIMPLE_FILE_SYSTEM_PROTOCOL and a device path on
// its own handle. Names compare without regard to ASCII case, as on FAT.
// Directories other than the root list "." and ".." first. As OVMF's FAT
// driver does (the conformance reports show it; see FatDriver for U-Boot's):
// - a file is created with the attributes given; a handle that wrote data (or
//   made a directory) sets EFI_FILE_ARCHIVE when it is flushed or closed;
// - a file's data reaches the disk (ContentsOnDisk) when a handle on it is
//   flushed or closed: one left open when the machine stops keeps the size it
//   had before;
// - a directory's FileSize and PhysicalSize are the whole clusters that its
//   32-byte entries take, at least one; its "." and ".." entries carry
//   EFI_FILE_DIRECTORY alone;
// - the last access is a date only, set to the clock's day at every open; a
//   last-access time given to SetInfo is not kept;
// - SetInfo refuses years before 1980 (EFI_INVALID_PARAMETER), keeps the year it
//   holds when given 1980, stores 2107 for later years, and keeps modification
//   times to the even second below;
// - a new name given to SetInfo moves the entry: a name from the volume's root
//   when it starts with '\\', else from the entry's own directory, "." and
//   ".." as they come (a bare name stays in the directory); a name ending in
//   '\\' is EFI_INVALID_PARAMETER, an existing or unreachable target
//   EFI_ACCESS_DENIED or EFI_NOT_FOUND (seen on the emulator).
//
// Test helpers take paths from the volume's root with '\\' or '/' separators;
// missing parent directories are created.
class Volume {
 public:
  EFI_HANDLE Handle() const { return Handle_; }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* FileSystem() { return &FileSystem_; }
  EFI_DEVICE_PATH_PROTOCOL* DevicePath();
  const std::vector<UINT8>& DevicePathBytes() const { return DevicePath_; }
  const std::u16string& MapName() const { return Options_.MapName; }
  const std::u16string& LegacyMapName() const { return Options_.LegacyMapName; }
  VolumeOptions& Options() { return Options_; }
  const VolumeOptions& Options() const { return Options_; }

  void AddFile(std::string_view Path, std::string_view Content = {},
               UINT64 Attribute = EFI_FILE_ARCHIVE);
  void AddDirectory(std::string_view Path, UINT64 Attribute = 0);
  void SetAttribute(std::string_view Path, UINT64 Attribute);  // DIRECTORY bit kept as is
  void SetTimes(std::string_view Path, const EFI_TIME& Create, const EFI_TIME& Access,
                const EFI_TIME& Modify);
  void Remove(std::string_view Path);  // with everything below it

  bool Exists(std::string_view Path) const;
  bool IsDirectory(std::string_view Path) const;
  std::optional<std::string> Contents(std::string_view Path) const;
  // What the disk would hold of the file if the machine stopped now: what the
  // last flush or close of a handle on it committed (OVMF), every write
  // (U-Boot). Contents is what a handle reads.
  std::optional<std::string> ContentsOnDisk(std::string_view Path) const;
  std::optional<Entry> Stat(std::string_view Path) const;
  std::vector<std::u16string> List(std::string_view Path) const;  // without "." and ".."

  size_t OpenHandles() const { return OpenHandles_; }  // file handles open on this volume
  UINT64 UsedBytes() const;

 private:
  friend class Firmware;
  friend struct FirmwareState;
  Volume() = default;
  Node* Find(std::string_view Path) const;
  Node* MakePath(std::string_view Path, bool LastIsDirectory);

  VolumeOptions Options_;
  std::vector<UINT8> DevicePath_;
  EFI_HANDLE Handle_ = nullptr;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL FileSystem_ = {};
  std::shared_ptr<Node> Root_;
  std::vector<std::u16string> CurrentDirectory_;  // components below the root
  size_t OpenHandles_ = 0;
  size_t Index_ = 0;
};

// ---------------------------------------------------------------------------
// Shells

// What a shell's Execute ran, as the shell stood while the command ran.
struct ExecutedCommand {
  std::u16string Line;
  std::u16string Directory;                 // the current directory (the current shell's naming)
  std::vector<std::u16string> Given;        // the current shell's Environment strings
  std::vector<std::pair<std::u16string, std::u16string>> Env;  // every variable then
};

// The commands both shells run: the first word of a line (ignoring case; the
// current shell's options "-nomap"... before it skipped) names
// the status it ends with; a word not here is a command the shell does not
// find (the current shell's Execute answers EFI_SUCCESS and leaves the
// command's status unset, as OVMF's does; the legacy one gives EFI_NOT_FOUND
// as the command's status).
struct ShellCommands {
  std::map<std::u16string, EFI_STATUS> Status = {{u"echo", EFI_SUCCESS}};
  std::vector<ExecutedCommand> Executed;
};

// The current UEFI Shell's records. GetCurDir, GetEnv, OpenFileByName,
// CreateFile and the file members work on the firmware's volumes, mappings,
// current directory and environment; every other member is present, recorded,
// and answers EFI_UNSUPPORTED (or null, FALSE, nothing).
struct CurrentShell {
  EFI_SHELL_PROTOCOL Protocol = {};
  EFI_SHELL_PARAMETERS_PROTOCOL Parameters = {};  // Argc/Argv from Firmware::SetArguments
  // Set: GetCurDir answers this text (for every mapping name) instead of the real
  // current directory. CurDirNull: it answers null.
  std::optional<std::u16string> CurDirAnswer;
  bool CurDirNull = false;
  // SetCurDir answers this without a change when set; otherwise it changes the
  // directory (and the current mapping) to a whole name with a known mapping
  // (EFI_NOT_FOUND for another).
  std::optional<EFI_STATUS> SetCurDirAnswer;
  // Execute answers this without running anything when set. Otherwise it runs
  // the line (ShellCommands) with its Environment strings "x=y" set for the
  // command's run and the variables as they were afterwards.
  std::optional<EFI_STATUS> ExecuteAnswer;
};

// One legacy environment record; several may exist, on different handles.
struct LegacyEnvironment {
  EFI_SHELL_ENVIRONMENT2 Protocol = {};  // SESGuid = LegacyEnvironmentSignature when signed
  EFI_HANDLE Handle = nullptr;           // where it is installed
};

// The legacy shell's shared behaviour: CurDir, GetEnv and NameToPath of every
// legacy environment record answer from the firmware's state.
struct LegacyShell {
  EFI_SHELL_INTERFACE Interface = {};  // ImageHandle, Argc/Argv from Firmware::SetArguments
  std::optional<std::u16string> CurDirAnswer;  // as for CurrentShell
  bool CurDirNull = false;
  // NameToPath answers for given names (exact match): bytes copied into a new
  // shell-owned pool block; nullopt: null.
  std::map<std::u16string, std::optional<std::vector<UINT8>>> NameToPathAnswers;
};

// ---------------------------------------------------------------------------
// Standard input, as the UEFI Shell of the emulator's firmware hands it over
// (what `tests/emulator` shows; the legacy stand-in hands over File or nothing).

enum class InputForm {
  // The shell's console: GetInfo answers EFI_UNSUPPORTED (the shell's
  // GetFileInfo null), so do GetPosition and Read.
  Console,
  // `prog < NAME`: the file's bytes as they are, its information (name, size,
  // EFI_FILE_ARCHIVE) and position.
  File,
  // `prog <a NAME`: the file's information; a read of N bytes takes N / 2 bytes
  // of the file and gives them widened to units, zero units after a zero byte;
  // the first read takes (N - 2) / 2, gives the byte-order mark before them and
  // drops its last unit. The position counts the file's bytes taken, and
  // SetPosition moves it.
  Widened,
  // A pipe (`type f |`, `echo x |`): Bytes as they are (the shell's UCS-2 text,
  // PipeOfType and PipeOfEcho make it); the information a record of zeros but
  // its FileSize; the position the bytes delivered.
  Pipe,
};

// What the shell's type writes into a pipe for a file of these bytes: the
// byte-order mark, a LF without CR as CR LF, a control character but CR and
// LF or a byte above 0x7E as '.', and a CR LF of its own at the end.
std::string PipeOfType(std::string_view FileBytes);
// What `echo TEXT |` writes: the mark, the text and CR LF.
std::string PipeOfEcho(std::u16string_view Text);

// ---------------------------------------------------------------------------
// The firmware

struct FirmwareState;  // the implementation's own

class Firmware {
 public:
  Firmware();   // aborts when another Firmware is live
  ~Firmware();  // frees everything, pool blocks and open handles included
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  static Firmware* Live();  // the instance the callbacks reach, or null

  EFI_SYSTEM_TABLE* SystemTable();
  EFI_BOOT_SERVICES* BootServices();
  EFI_HANDLE ImageHandle() const;

  // Points rt::FirmwareContext at this firmware, as the first constructor of the
  // image would.
  void Attach() {
    rt::FirmwareContext.ImageHandle = ImageHandle();
    rt::FirmwareContext.SystemTable = SystemTable();
    rt::FirmwareContext.BootServices = BootServices();
  }

  // --- handle database
  EFI_HANDLE NewHandle();  // an empty handle of the database
  // Installs Interface under Protocol on Handle (a null Handle makes a new one);
  // returns the handle. Installing a protocol a handle already carries replaces it.
  // A null Interface is installed as UEFI allows: the protocol is there, and
  // OpenProtocol, HandleProtocol and LocateProtocol answer EFI_SUCCESS with null.
  EFI_HANDLE InstallProtocol(EFI_HANDLE Handle, const EFI_GUID& Protocol, void* Interface);
  bool UninstallProtocol(EFI_HANDLE Handle, const EFI_GUID& Protocol);
  void* InterfaceOn(EFI_HANDLE Handle, const EFI_GUID& Protocol) const;  // null when absent
  // Opens still recorded (OpenProtocol without a matching CloseProtocol) for a
  // handle and protocol, with any agent.
  size_t OpenCount(EFI_HANDLE Handle, const EFI_GUID& Protocol) const;

  // --- call log
  const std::vector<Call>& CallLog() const;
  std::vector<Call> Calls(std::string_view Name) const;   // in order
  size_t CallCount(std::string_view Name) const;
  // Names of all logged calls, in order; with a prefix ("File.") only those.
  std::vector<std::string> CallNames(std::string_view Prefix = {}) const;
  void ClearCallLog();
  std::string DumpCallLog() const;  // one line per call, for failure messages
  // False: calls are no longer recorded (failure injection still counts them);
  // for benchmarks and fuzzers that make millions of calls.
  void KeepCallLog(bool Keep);

  // --- call failure injection: the Nth call (1 = the next one) of Name from
  // now on, or every call from the Nth on, answers Status without doing
  // anything. Pointer-returning members answer null. Several rules may be armed.
  void FailCall(std::string_view Name, size_t Nth, EFI_STATUS Status, Repeat How = Repeat::Once);
  void ClearCallFailures();
  // A non-conforming firmware: the next calls of Name ("LocateHandle",
  // "File.GetInfo" or "File.Read"; also those that a shell member makes), one
  // queued answer each in order, do their work and then
  // answer Status with Size as the size out (a sizing call answering
  // EFI_SUCCESS with a size of 0, say). ClearCallFailures drops them too.
  void QueueOddAnswer(std::string_view Name, EFI_STATUS Status, UINTN Size);

  // --- pool memory
  // Every allocation is a separate host block filled with 0xAF.
  // The Nth allocation request from now on (1 = the next) fails with
  // EFI_OUT_OF_RESOURCES, once or from then on. The firmware's own allocations
  // (file information that the shell hands out, shell-owned text and paths)
  // count and fail like the image's.
  void FailAllocation(size_t Nth, Repeat How = Repeat::Once);
  void ClearAllocationFailures();
  size_t AllocationCount() const;  // requests since the firmware was made, failed ones too
  size_t FailedAllocations() const;
  // Every request since the firmware was made, failed ones and the firmware's
  // own included; what a fault sweep classifies its failures by.
  const std::vector<AllocationRequest>& AllocationRequests() const;
  PoolTotals Outstanding() const;                       // leak-allowed blocks excluded
  PoolTotals Outstanding(EFI_MEMORY_TYPE Type) const;   // likewise, one memory type
  std::vector<PoolBlock> Blocks() const;                // everything still allocated
  std::vector<PoolBlock> Leaks() const;                 // still allocated, not allowed
  void AllowLeak(const void* Buffer);                   // e.g. the time-zone record
  void AllowLeaksOfType(EFI_MEMORY_TYPE Type);
  bool IsPoolBlock(const void* Buffer) const;
  // FreePool of a pointer that is not an allocated block (or null): answered with
  // EFI_INVALID_PARAMETER and counted here.
  size_t FreeFaults() const;

  // --- consoles
  TextOutput& ConOut();
  TextOutput& StdErr();
  TextInput& ConIn();
  void RemoveConOut();  // the system table's ConOut becomes null
  void RemoveStdErr();  // the system table's StdErr becomes null
  void RemoveConIn();

  // --- volumes, mappings, current directory
  Volume& AddVolume(VolumeOptions Options = {});
  Volume& VolumeAt(size_t Index);
  size_t VolumeCount() const;
  // "FS0:\\EFI\\Tools", "fs0:\\", or a path on the current mapping; the
  // directory need not exist. Aborts the test program for an unknown mapping.
  void SetCurrentDirectory(std::string_view Path);
  // Both shells answer null for the current directory, as the UEFI Shell does
  // at its first prompt, before a mapping is chosen (CurDirNull of each).
  void ClearCurrentDirectory() { Shell().CurDirNull = Legacy().CurDirNull = true; }
  // The current shell's way of naming it: "FS0:" at the root, "FS0:\\EFI" below.
  std::u16string CurrentDirectory() const;
  std::u16string LegacyCurrentDirectory() const;  // "fs0:\\", "fs0:\\efi"
  size_t OpenFileHandles() const;  // every file handle open, NUL handles included
  // The time stamp given to files created or written through the protocols.
  void SetClock(const EFI_TIME& Now);

  // --- shell environment and arguments (shared by both shells)
  void SetEnv(std::u16string_view Name, std::u16string_view Value);
  void UnsetEnv(std::u16string_view Name);
  void SetArguments(const std::vector<std::u16string>& Argv);  // default {u"pwd.efi"}
  // Both shells' StdIn becomes a handle of this form (the legacy interface's
  // too); until then they are null.
  void SetStandardInput(InputForm Form, std::string_view Bytes = {},
                        std::u16string_view Name = u"in.txt");
  // Both shells' StdOut and StdErr become handles of files (as the shell's `>`
  // and `2>` give them) or null. The system table's consoles stay as they are.
  void RedirectStandardOutput(bool Output, bool Errors);

  // --- shells. Each Install* puts one record on the given handle (null: a new
  // handle) and returns it; the records stay valid while the firmware lives.
  ShellCommands& Commands();    // what both shells' Execute runs and ran
  CurrentShell& Shell();        // the one EFI_SHELL_PROTOCOL/PARAMETERS record
  LegacyShell& Legacy();        // the legacy shell's shared state and interface
  EFI_HANDLE InstallShellProtocol(EFI_HANDLE Handle);
  EFI_HANDLE InstallShellParameters(EFI_HANDLE Handle);
  LegacyEnvironment& InstallLegacyEnvironment(EFI_HANDLE Handle, bool Signed = true);
  EFI_HANDLE InstallLegacyInterface(EFI_HANDLE Handle);
  // A current shell as it presents itself: EFI_SHELL_PROTOCOL on the shell's own
  // handle (reachable through LocateProtocol only), the parameters on the image handle.
  void StartCurrentShell();
  // A legacy shell: a signed environment on the shell's own handle, the
  // interface on the image handle.
  void StartLegacyShell();

  // --- end-of-test checks
  // Empty when nothing is wrong; otherwise one line for each leaked pool block,
  // FreePool fault, file handle still open, and call on an unknown file handle.
  std::string Problems() const;
  const std::vector<std::string>& Faults() const;  // misuse seen by the firmware

  FirmwareState& State() { return *State_; }

 private:
  std::unique_ptr<FirmwareState> State_;
};

// Runs the product's image entry point against this firmware, in-process.
inline EFI_STATUS RunImageEntry(Firmware& Fw) {
  return rt::ImageEntry(Fw.ImageHandle(), Fw.SystemTable());
}

}  // namespace sim
