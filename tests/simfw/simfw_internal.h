// The simulated firmware's own state, shared by its source files.
#pragma once

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "simfw/simfw.h"

namespace sim {

struct Node {
  std::u16string Name;
  bool Directory = false;
  UINT64 Attribute = 0;  // EFI_FILE_DIRECTORY included for directories
  EFI_TIME CreateTime = {};
  EFI_TIME LastAccessTime = {};
  EFI_TIME ModificationTime = {};
  std::vector<UINT8> Data;
  // What the disk holds of Data: OVMF's driver writes a file's size and its
  // last clusters when a handle on it is flushed or closed, U-Boot's at every
  // write. A run that ends before that leaves the file as it was.
  std::vector<UINT8> OnDisk;
  std::vector<std::shared_ptr<Node>> Children;
  Node* Parent = nullptr;
  bool Removed = false;  // deleted while a handle still referred to it
  bool Foreign = false;  // made by a test helper, as another system writes it
};

// One open file handle. The protocol record comes first so that its address is
// the handle; the firmware still finds handles through its table, so a call on
// a closed or foreign handle is caught rather than trusted.
struct OpenFile {
  EFI_FILE_PROTOCOL Protocol = {};
  Volume* Owner = nullptr;  // null for the shell's NUL file
  std::shared_ptr<Node> Target;
  UINT64 Position = 0;
  UINT64 Mode = 0;
  bool Nul = false;
  // Data was written through this handle (or it made a directory): as on FAT,
  // the file gets EFI_FILE_ARCHIVE when the handle is flushed or closed.
  bool Written = false;
};

struct HandleRecord {
  std::vector<std::pair<EFI_GUID, void*>> Protocols;
  UINT64 Serial = 0;
};

struct OpenRecord {
  EFI_HANDLE Handle;
  EFI_GUID Guid;
  EFI_HANDLE Agent;
  EFI_HANDLE Controller;
  UINT32 Attributes;
};

struct FailRule {
  std::string Name;
  size_t Nth = 0;
  size_t Seen = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  Repeat How = Repeat::Once;
};

struct AllocationRule {
  bool Armed = false;
  size_t Nth = 0;
  size_t Seen = 0;
  Repeat How = Repeat::Once;
};

struct SizedAnswer {
  EFI_STATUS Status = EFI_SUCCESS;
  UINTN Size = 0;
};

struct HostBlock {
  PoolBlock Block;
  void* Memory = nullptr;
};

// A handle that Firmware::SetStandardInput or RedirectStandardOutput hands the
// program (simfw_stdin.cpp).
struct ShellInput {
  EFI_FILE_PROTOCOL Protocol = {};  // first, so that the handle finds the record
  InputForm Form = InputForm::Console;
  std::string Bytes;  // the file's bytes, or the pipe's
  std::u16string Name;
  UINT64 Position = 0;
  bool Read = false;  // a read has been made
};

struct FirmwareState {
  EFI_SYSTEM_TABLE SystemTable = {};
  EFI_BOOT_SERVICES BootServices = {};
  EFI_RUNTIME_SERVICES RuntimeServices = {};  // GetTime only, from Clock
  std::vector<std::unique_ptr<HandleRecord>> Handles;  // creation order
  std::unordered_set<const void*> HandleSet;
  EFI_HANDLE Image = nullptr;
  std::vector<UINT8> LoadedImage = std::vector<UINT8>(128, 0);
  std::vector<OpenRecord> Opens;
  std::map<std::string, std::deque<SizedAnswer>> OddAnswers;  // by call name
  EFI_TPL Tpl = 4;  // TPL_APPLICATION

  std::vector<Call> Log;
  std::vector<FailRule> Rules;
  int Internal = 0;  // > 0 while the firmware calls itself
  bool KeepLog = true;

  std::unordered_map<const void*, HostBlock> Pool;
  UINT64 NextSerial = 1;
  size_t AllocationRequests = 0;
  std::vector<AllocationRequest> Requests;
  size_t AllocationFailures = 0;
  AllocationRule AllocRule;
  std::unordered_set<UINT32> AllowedTypes;
  size_t FreeFaultCount = 0;
  std::vector<std::string> Faults;

  TextOutput ConOut;
  TextOutput StdErr;
  TextInput ConIn;
  int KeyEvent = 0;  // its address is the WaitForKey event
  bool KeySignalled = false;

  std::vector<std::unique_ptr<Volume>> Volumes;
  size_t CurrentVolume = 0;
  std::unordered_map<const void*, OpenFile*> Files;
  EFI_TIME Clock = {2024, 5, 1, 12, 34, 56, 0, 0, EFI_UNSPECIFIED_TIMEZONE, 0, 0};

  std::vector<std::pair<std::u16string, std::u16string>> Env;
  std::u16string EnvNames;  // GetEnv(null): names, each terminated, then one more NUL
  std::vector<std::u16string> Arguments;
  std::vector<CHAR16*> ArgumentPointers;
  std::deque<std::u16string> Answers;  // texts handed out by the shells, kept stable

  CurrentShell Shell;
  ShellCommands Commands;
  LegacyShell Legacy;
  // What SetStandardInput and RedirectStandardOutput handed over, kept until the end.
  std::vector<std::unique_ptr<ShellInput>> ShellHandles;
  std::vector<std::unique_ptr<LegacyEnvironment>> LegacyEnvironments;
  EFI_HANDLE ShellImage = nullptr;
  EFI_HANDLE LegacyShellImage = nullptr;

  // --- shared machinery
  // The answer queued for this call, replacing Status and the size out; else Status.
  EFI_STATUS OddAnswer(Call& Entry, UINTN* Size, EFI_STATUS Status);
  bool Inject(const std::string& Name, EFI_STATUS* Status);
  void Record(Call&& Entry) {
    if (KeepLog) Log.push_back(std::move(Entry));
  }
  void Fault(std::string What) { Faults.push_back(std::move(What)); }
  bool ValidHandle(EFI_HANDLE Handle) const { return Handle != nullptr && HandleSet.count(Handle); }
  HandleRecord* Lookup(EFI_HANDLE Handle) const {
    return ValidHandle(Handle) ? static_cast<HandleRecord*>(Handle) : nullptr;
  }
  // A protocol may be installed with a null interface, as UEFI allows; it is
  // there all the same, and opening it succeeds with null.
  bool Has(EFI_HANDLE Handle, const EFI_GUID& Guid) const;
  void* Interface(EFI_HANDLE Handle, const EFI_GUID& Guid) const;
  EFI_HANDLE MakeHandle();

  // Pool: a block or null with *Status set (EFI_OUT_OF_RESOURCES when injected).
  // ByFirmware: not on behalf of an AllocatePool call.
  void* Allocate(EFI_MEMORY_TYPE Type, UINTN Size, bool ShellOwned, EFI_STATUS* Status,
                 bool ByFirmware = true);
  bool Free(const void* Buffer);

  // Files
  OpenFile* File(const void* Handle, const char* Member);
  EFI_FILE_PROTOCOL* NewFile(Volume* Owner, std::shared_ptr<Node> Target, UINT64 Mode);
  EFI_FILE_PROTOCOL* NewNulFile();
  void CloseFile(OpenFile* File);
  EFI_STATUS OpenFrom(Volume& Owner, Node* Start, std::u16string_view Name, UINT64 Mode,
                      UINT64 Attributes, EFI_FILE_PROTOCOL** NewHandle);
  std::shared_ptr<Node> RootOf(Volume& Owner) { return Owner.Root_; }
  std::vector<std::u16string>& CurrentDirectoryOf(Volume& Owner) { return Owner.CurrentDirectory_; }
  Volume* VolumeByMapName(std::u16string_view Name);
  // The current volume and its directory to what Components names below Owner.
  void ChangeDirectory(Volume& Owner, std::vector<std::u16string> Components) {
    CurrentVolume = Owner.Index_;
    Owner.CurrentDirectory_ = std::move(Components);
  }
  // A shell name resolved to a volume and its components (".." and "." applied).
  bool Resolve(std::u16string_view Name, Volume** Where, std::vector<std::u16string>* Components);

  const CHAR16* Keep(std::u16string Text) {
    Answers.push_back(std::move(Text));
    return Answers.back().c_str();
  }
  const std::u16string* FindEnv(std::u16string_view Name) const;
};

FirmwareState& St();  // aborts when no firmware is live

// Runs a logged call: injected failures, then the body; calls the firmware
// makes to itself are neither logged nor failed.
template <typename Body>
EFI_STATUS LoggedCall(Call& Entry, Body&& Work) {
  FirmwareState& S = St();
  if (S.Internal > 0) return Work();
  EFI_STATUS Status;
  if (S.Inject(Entry.Name, &Status)) {
    Entry.Injected = true;
  } else {
    Status = Work();
  }
  Entry.Status = Status;
  S.Record(std::move(Entry));
  return Status;
}

template <typename Pointer, typename Body>
Pointer LoggedPointerCall(Call& Entry, Body&& Work) {
  FirmwareState& S = St();
  if (S.Internal > 0) return Work();
  EFI_STATUS Ignored;
  Pointer Answer = nullptr;
  if (S.Inject(Entry.Name, &Ignored)) {
    Entry.Injected = true;
  } else {
    Answer = Work();
  }
  Entry.Result = reinterpret_cast<const void*>(Answer);
  Entry.Status = Answer != nullptr ? EFI_SUCCESS : EFI_NOT_FOUND;
  S.Record(std::move(Entry));
  return Answer;
}

struct InternalScope {
  InternalScope() { ++St().Internal; }
  ~InternalScope() { --St().Internal; }
  InternalScope(const InternalScope&) = delete;
  InternalScope& operator=(const InternalScope&) = delete;
};

inline Call NewCall(const char* Name, const void* Target = nullptr) {
  Call Entry;
  Entry.Name = Name;
  Entry.Target = Target;
  return Entry;
}

inline void SetGuid(Call& Entry, const EFI_GUID* Guid) {
  if (Guid != nullptr) {
    Entry.Guid = *Guid;
    Entry.HasGuid = true;
  }
}

// Read unit by unit without assuming alignment: a name inside a device-path
// node may lie at an odd address, and the firmware on x86 reads it all the same.
inline std::u16string TextOf(const CHAR16* Text) {
  std::u16string Copy;
  if (Text == nullptr) return Copy;
  const auto* Bytes = reinterpret_cast<const unsigned char*>(Text);
  for (;; Bytes += sizeof(CHAR16)) {
    char16_t Unit;
    std::memcpy(&Unit, Bytes, sizeof Unit);
    if (Unit == 0) return Copy;
    Copy += Unit;
  }
}

// A misuse of the simulation by a test (not a fault of the system): the message
// on standard error, then abort.
[[noreturn]] void Die(const std::string& What);

// ---------------------------------------------------------------------------
// The volumes' tree and the FAT driver's habits (simfw_tree.cpp)

bool SameNameIgnoringCase(std::u16string_view First, std::u16string_view Second);
std::vector<std::u16string> SplitPath(std::u16string_view Path);  // on '\\' and '/'
std::string PathOf(const Node* Target);  // "\\a\\b" for messages
Node* Child(const Node* Directory, std::u16string_view Name);  // ignoring case; null if none
std::shared_ptr<Node> SharedOf(Node* Target, const std::shared_ptr<Node>& Root);
UINT64 DataBytes(const Node* Target);  // of the node and everything below it
// Takes a node that is not the root out of its directory, marked removed, so
// that handles still open on it see a deleted file.
void Unlink(Node* Target);
bool ValidTime(const EFI_TIME& Time);
// FAT keeps the date of the last access only, and sets it itself.
EFI_TIME AccessDate(const EFI_TIME& Now);
// Moves a clock reading (time zone and daylight kept) on by Nanoseconds.
void AdvanceClock(EFI_TIME& Clock, UINT64 Nanoseconds);
// What a handle wrote shows in the attributes once it is flushed or closed,
// and the file's data reaches the disk.
void MarkArchived(OpenFile* File);
EFI_TIME StoredFatTime(const EFI_TIME& Given, const EFI_TIME& Held, bool Modification);
bool ZeroTime(const EFI_TIME& Time);
bool SameTime(const EFI_TIME& First, const EFI_TIME& Second);
UINTN InfoSize(std::u16string_view Name);  // of an EFI_FILE_INFO with that name
UINT64 PhysicalSize(UINT64 Size, const VolumeOptions& Options);
UINT64 DirectorySize(const Node* Directory, const VolumeOptions& Options);
bool UBoot(const Volume& Owner);  // the volume answers as U-Boot's FAT driver does
// GetInfo's record, or with Listing a directory read's.
void FillInfo(Volume& Owner, const Node* Target, std::u16string_view Name, EFI_FILE_INFO* Info,
              bool Listing);
// U-Boot's FAT driver does not find such a name that another system wrote.
bool Unreadable(const Volume& Owner, const Node* Target);

// ---------------------------------------------------------------------------
// The file protocol's members (simfw_file.cpp, simfw_file_info.cpp)

inline Call FileCall(const char* Member, EFI_FILE_PROTOCOL* This) {
  Call Entry;
  Entry.Name = std::string("File.") + Member;
  Entry.Target = This;
  return Entry;
}

inline bool Writable(const OpenFile* File) { return (File->Mode & EFI_FILE_MODE_WRITE) != 0; }

EFI_STATUS EFIAPI FileGetInfo(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                              UINTN* BufferSize, VOID* Buffer);
EFI_STATUS EFIAPI FileSetInfo(EFI_FILE_PROTOCOL* This, const EFI_GUID* InformationType,
                              UINTN BufferSize, VOID* Buffer);

// Filling the protocol records.
void InitBootServices(FirmwareState& S);
void InitConsoles(FirmwareState& S);
void InitFileSystem(Volume& Owner);
void InitFileProtocol(EFI_FILE_PROTOCOL& Protocol, bool Nul);
void InitShells(FirmwareState& S);

}  // namespace sim
