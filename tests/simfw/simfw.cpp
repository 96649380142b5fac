// The simulated firmware: the object, the handle database, the boot services,
// the pool and the call log.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simfw/simfw_internal.h"

namespace sim {

namespace {

// The firmware that callbacks act on, set by the constructor and cleared by the destructor. The
// services are plain function pointers with no object argument, so they find their state through
// this pointer, which owns nothing.
Firmware* LiveFirmware = nullptr;

std::string Hex(UINT64 Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "0x%llx", static_cast<unsigned long long>(Value));
  return Text;
}

std::string Pointer(const void* Value) { return Hex(reinterpret_cast<uintptr_t>(Value)); }

}  // namespace

// For misuse of the simulation itself, which no EFI_STATUS could report to the test. It does not
// return, so callers need no path after it.
void Die(const std::string& What) {
  std::fprintf(stderr, "simfw: %s\n", What.c_str());
  std::abort();
}

// Callbacks come here for their state. One that runs before a Firmware is built or after it is
// destroyed ends the process with a message instead of following a null pointer.
FirmwareState& St() {
  if (LiveFirmware == nullptr) Die("a firmware callback ran with no live sim::Firmware");
  return LiveFirmware->State();
}

// ---------------------------------------------------------------------------
// Shared machinery

bool FirmwareState::Inject(const std::string& Name, EFI_STATUS* Status) {
  // The loop goes on after a rule has fired, so that each rule for this name counts the call. If
  // several hit at once, the first one added sets the status.
  bool Fired = false;
  for (FailRule& Rule : Rules) {
    if (Rule.Name != Name) continue;
    ++Rule.Seen;
    // With Nth 3, Once hits at the third call alone; otherwise the third and all later calls hit.
    bool Hit = Rule.How == Repeat::Once ? Rule.Seen == Rule.Nth : Rule.Seen >= Rule.Nth;
    if (Hit && !Fired) {
      *Status = Rule.Status;
      Fired = true;
    }
  }
  return Fired;
}

// Kept apart from Interface because a protocol may be installed with a null interface: it is then
// present although Interface returns null.
bool FirmwareState::Has(EFI_HANDLE Handle, const EFI_GUID& Guid) const {
  HandleRecord* Record = Lookup(Handle);
  if (Record == nullptr) return false;
  for (auto& Installed : Record->Protocols) {
    if (SameGuid(Installed.first, Guid)) return true;
  }
  return false;
}

// Null can mean an unknown handle, a protocol that is not installed or one installed with a null
// interface. Callers that must tell these apart ask Has.
void* FirmwareState::Interface(EFI_HANDLE Handle, const EFI_GUID& Guid) const {
  HandleRecord* Record = Lookup(Handle);
  if (Record == nullptr) return nullptr;
  for (auto& [Installed, Interface] : Record->Protocols) {
    if (SameGuid(Installed, Guid)) return Interface;
  }
  return nullptr;
}

// A handle is the address of its HandleRecord. The record is held through a unique_ptr, so the
// address stays the same when the Handles vector grows. The order in Handles is the order of
// creation, which the locate services follow.
EFI_HANDLE FirmwareState::MakeHandle() {
  auto Record = std::make_unique<HandleRecord>();
  Record->Serial = Handles.size() + 1;
  // Taken before the move below, which leaves Record empty.
  EFI_HANDLE Handle = Record.get();
  HandleSet.insert(Handle);
  Handles.push_back(std::move(Record));
  return Handle;
}

// Each request gets a number and an entry in Requests, whether it succeeds or not. A successful
// one also enters Pool under its address, where Free, the leak checks and the destructor find it.
// Status is set on each path, and a null return goes with EFI_OUT_OF_RESOURCES.
void* FirmwareState::Allocate(EFI_MEMORY_TYPE Type, UINTN Size, bool ShellOwned,
                              EFI_STATUS* Status, bool ByFirmware) {
  ++AllocationRequests;
  AllocationRequest Request;
  Request.Number = AllocationRequests;
  Request.Type = Type;
  Request.Size = Size;
  Request.ByFirmware = ByFirmware;
  if (AllocRule.Armed) {
    ++AllocRule.Seen;
    // Seen counts the requests made since FailAllocation armed the rule, not all requests: armed
    // with Nth 2 after ten requests, it fails the twelfth.
    bool Hit = AllocRule.How == Repeat::Once ? AllocRule.Seen == AllocRule.Nth
                                             : AllocRule.Seen >= AllocRule.Nth;
    if (Hit) {
      ++AllocationFailures;
      Request.Failed = true;
      Requests.push_back(Request);
      *Status = EFI_OUT_OF_RESOURCES;
      return nullptr;
    }
  }
  // A separate host block for each allocation, so that the sanitizer sees
  // every overrun; the fill shows reads of memory never written.
  void* Memory = std::malloc(Size == 0 ? 1 : Size);
  // A size of zero was raised to one byte for malloc, which may answer zero with null. So null
  // here means that the host is out of memory, and a request for zero bytes still gets an address
  // of its own.
  if (Memory == nullptr) {
    ++AllocationFailures;
    Request.Failed = true;
    Requests.push_back(Request);
    *Status = EFI_OUT_OF_RESOURCES;
    return nullptr;
  }
  Request.Address = Memory;
  Requests.push_back(Request);
  std::memset(Memory, 0xAF, Size);
  HostBlock Host;
  Host.Memory = Memory;
  Host.Block.Address = Memory;
  Host.Block.Size = Size;
  Host.Block.Type = Type;
  // Pool is keyed by address, so the serial is what records the order of allocation. Failed
  // requests take none, so after a failure a block's serial and its request's number differ.
  Host.Block.Serial = NextSerial++;
  Host.Block.ShellOwned = ShellOwned;
  // Blocks the shell owns are not the program's to free, so Outstanding and Leaks pass over them
  // from the start.
  Host.Block.LeakAllowed = ShellOwned;
  Pool[Memory] = Host;
  *Status = EFI_SUCCESS;
  return Memory;
}

// The address must be exactly one that Allocate returned. Null, a pointer into a block or a block
// already freed is not found, and the answer is false with no memory touched.
bool FirmwareState::Free(const void* Buffer) {
  auto Found = Pool.find(Buffer);
  if (Found == Pool.end()) return false;
  // The block is released first, because erase makes Found invalid.
  std::free(Found->second.Memory);
  Pool.erase(Found);
  return true;
}

// ---------------------------------------------------------------------------
// Boot services

namespace {

bool KnownPoolType(UINT32 Type) {
  // EfiConventionalMemory and the types past EfiPersistentMemory (below the OEM
  // and OS ranges) are no pool types, so AllocatePool refuses them.
  if (Type == EfiConventionalMemory) return false;
  // Type is unsigned, so the two tests leave one gap: 14 passes, 15 and 0x6fffffff are refused,
  // and 0x70000000 and above pass again.
  if (Type <= 14) return true;
  return Type >= 0x70000000u;
}

// The services share this shape: the arguments go into Entry first, then LoggedCall gets Entry and
// a body that holds it by reference and adds the results. A failed allocation sets the caller's
// pointer to null, but a refused type or a null Buffer writes nothing.
EFI_STATUS EFIAPI BsAllocatePool(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID** Buffer) {
  Call Entry = NewCall("AllocatePool");
  Entry.Arg = PoolType;
  Entry.Arg2 = Size;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (Buffer == nullptr || !KnownPoolType(PoolType)) return EFI_INVALID_PARAMETER;
    EFI_STATUS Status;
    *Buffer = St().Allocate(PoolType, Size, false, &Status, false);
    Entry.Result = *Buffer;
    return Status;
  });
}

// Freeing a wrong pointer does not stop the test: it is counted for FreeFaults, described in a
// fault message and answered with an error, and the host's free never sees the pointer.
EFI_STATUS EFIAPI BsFreePool(VOID* Buffer) {
  Call Entry = NewCall("FreePool", Buffer);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (S.Free(Buffer)) return EFI_SUCCESS;
    ++S.FreeFaultCount;
    S.Fault("FreePool of " + Pointer(Buffer) + ", which is no allocated pool block");
    return EFI_INVALID_PARAMETER;
  });
}

// The checks run in a fixed order: pointers, handle, attributes with the handles they need, then
// whether the protocol is there. An open is recorded after all of them pass. Earlier opens are not
// consulted, so an exclusive or driver open does not turn a later one away.
EFI_STATUS EFIAPI BsOpenProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol, VOID** Interface,
                                 EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle,
                                 UINT32 Attributes) {
  Call Entry = NewCall("OpenProtocol", Handle);
  SetGuid(Entry, Protocol);
  Entry.Agent = AgentHandle;
  Entry.Controller = ControllerHandle;
  Entry.Attributes = Attributes;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (Protocol == nullptr) return EFI_INVALID_PARAMETER;
    // A test open asks only whether the protocol is present, so Interface may be null and is not
    // written below.
    if (Interface == nullptr && Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) {
      return EFI_INVALID_PARAMETER;
    }
    if (!S.ValidHandle(Handle)) return EFI_INVALID_PARAMETER;
    // Attributes are compared as whole values, not bit by bit. The one combination accepted is
    // BY_DRIVER with EXCLUSIVE; any other mixture, and zero, reaches the default. The first three
    // cases do not check the agent or the controller.
    switch (Attributes) {
      case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
      case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
      case EFI_OPEN_PROTOCOL_TEST_PROTOCOL:
        break;
      case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      case EFI_OPEN_PROTOCOL_BY_DRIVER:
      case EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE:
        // Child and driver opens need a valid controller as well as a valid agent, hence the fall
        // through to the agent's check. A plain exclusive open needs the agent alone.
        if (!S.ValidHandle(ControllerHandle)) return EFI_INVALID_PARAMETER;
        [[fallthrough]];
      case EFI_OPEN_PROTOCOL_EXCLUSIVE:
        if (!S.ValidHandle(AgentHandle)) return EFI_INVALID_PARAMETER;
        break;
      default:
        return EFI_INVALID_PARAMETER;
    }
    if (!S.Has(Handle, *Protocol)) {
      if (Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) *Interface = nullptr;
      return EFI_UNSUPPORTED;
    }
    void* Found = S.Interface(Handle, *Protocol);
    if (Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) *Interface = Found;
    Entry.Result = Found;
    // A test open leaves no record, so it needs no CloseProtocol and does not show in OpenCount.
    if (Attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) {
      S.Opens.push_back({Handle, *Protocol, AgentHandle, ControllerHandle, Attributes});
    }
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI BsCloseProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                  EFI_HANDLE AgentHandle, EFI_HANDLE ControllerHandle) {
  Call Entry = NewCall("CloseProtocol", Handle);
  SetGuid(Entry, Protocol);
  Entry.Agent = AgentHandle;
  Entry.Controller = ControllerHandle;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (Protocol == nullptr || !S.ValidHandle(Handle) || !S.ValidHandle(AgentHandle)) {
      return EFI_INVALID_PARAMETER;
    }
    // A null controller is allowed here and then matches opens recorded with a null controller.
    if (ControllerHandle != nullptr && !S.ValidHandle(ControllerHandle)) {
      return EFI_INVALID_PARAMETER;
    }
    if (!S.Has(Handle, *Protocol)) return EFI_NOT_FOUND;
    // Every open by this agent and controller goes at once.
    auto Matches = [&](const OpenRecord& Open) {
      return Open.Handle == Handle && SameGuid(Open.Guid, *Protocol) &&
             Open.Agent == AgentHandle && Open.Controller == ControllerHandle;
    };
    // The size before tells whether anything matched. Two identical opens both go with the first
    // close, which succeeds; a second close then gets EFI_NOT_FOUND.
    auto Before = S.Opens.size();
    S.Opens.erase(std::remove_if(S.Opens.begin(), S.Opens.end(), Matches), S.Opens.end());
    return S.Opens.size() == Before ? EFI_NOT_FOUND : EFI_SUCCESS;
  });
}

// Adds no open record, unlike OpenProtocol, so OpenCount does not change and there is nothing to
// close. Has decides the status, not the pointer: a protocol installed with a null interface is
// found, and an absent one leaves null in *Interface.
EFI_STATUS EFIAPI BsHandleProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                   VOID** Interface) {
  Call Entry = NewCall("HandleProtocol", Handle);
  SetGuid(Entry, Protocol);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (Protocol == nullptr || Interface == nullptr || !S.ValidHandle(Handle)) {
      return EFI_INVALID_PARAMETER;
    }
    *Interface = S.Interface(Handle, *Protocol);
    Entry.Result = *Interface;
    return S.Has(Handle, *Protocol) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  });
}

// The first handle in order of creation that has the protocol wins. Registration is logged but
// does not narrow the search. The output is cleared beforehand, so it is null when nothing is
// found.
EFI_STATUS EFIAPI BsLocateProtocol(const EFI_GUID* Protocol, VOID* Registration,
                                   VOID** Interface) {
  Call Entry = NewCall("LocateProtocol", Registration);
  SetGuid(Entry, Protocol);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (Protocol == nullptr || Interface == nullptr) return EFI_INVALID_PARAMETER;
    *Interface = nullptr;
    for (auto& Record : S.Handles) {
      if (S.Has(Record.get(), *Protocol)) {
        *Interface = S.Interface(Record.get(), *Protocol);
        Entry.Result = *Interface;
        return EFI_SUCCESS;
      }
    }
    return EFI_NOT_FOUND;
  });
}

// Answers in two steps, with sizes in bytes. With three matches and 8-byte handles, a call with
// size 0 sets the size to 24 and returns EFI_BUFFER_TOO_SMALL; a second call with 24 bytes copies
// the handles in order of creation. Entry.Out follows each size written back.
EFI_STATUS LocateHandles(FirmwareState& S, EFI_LOCATE_SEARCH_TYPE SearchType,
                         const EFI_GUID* Protocol, VOID* SearchKey, UINTN* BufferSize,
                         EFI_HANDLE* Buffer, Call& Entry) {
  std::vector<EFI_HANDLE> Found;
  if (SearchType == ByProtocol) {
    if (Protocol == nullptr) return EFI_INVALID_PARAMETER;
    for (auto& Record : S.Handles) {
      if (S.Has(Record.get(), *Protocol)) Found.push_back(Record.get());
    }
  } else if (SearchType == AllHandles) {
    // Handles without a protocol are left out, such as one fresh from MakeHandle.
    for (auto& Record : S.Handles) {
      if (!Record->Protocols.empty()) Found.push_back(Record.get());
    }
  } else {
    // The remaining search type goes by a registration key, and RegisterProtocolNotify hands none
    // out here, so no key can match. The caller's size is left alone.
    return SearchKey == nullptr ? EFI_INVALID_PARAMETER : EFI_NOT_FOUND;
  }
  UINTN Needed = Found.size() * sizeof(EFI_HANDLE);
  if (Found.empty()) {
    *BufferSize = 0;
    Entry.Out = 0;
    return EFI_NOT_FOUND;
  }
  if (*BufferSize < Needed) {
    *BufferSize = Needed;
    Entry.Out = Needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  // Tested after the size, so that the usual first call with a null buffer and size 0 learns the
  // size it needs instead of failing here.
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  std::memcpy(Buffer, Found.data(), Needed);
  *BufferSize = Needed;
  Entry.Out = Needed;
  Entry.Result = Buffer;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BsLocateHandle(EFI_LOCATE_SEARCH_TYPE SearchType, const EFI_GUID* Protocol,
                                 VOID* SearchKey, UINTN* BufferSize, EFI_HANDLE* Buffer) {
  Call Entry = NewCall("LocateHandle", SearchKey);
  Entry.Arg = SearchType;
  SetGuid(Entry, Protocol);
  // The size as the caller gave it; the call overwrites it, and the new value is logged in Out.
  if (BufferSize != nullptr) Entry.Arg2 = *BufferSize;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (BufferSize == nullptr) return EFI_INVALID_PARAMETER;
    EFI_STATUS Status =
        LocateHandles(S, SearchType, Protocol, SearchKey, BufferSize, Buffer, Entry);
    // A queued odd answer replaces the size and status after the real search, whatever that
    // returned, but handles already copied stay in the buffer. A null BufferSize has returned
    // above and uses up no queued answer.
    return S.OddAnswer(Entry, BufferSize, Status);
  });
}

// The length of a device path without its end node, walking whole nodes only;
// a node shorter than its header ends the walk.
size_t PathPrefixLength(const UINT8* Path, size_t Limit, bool* Ended) {
  size_t Offset = 0;
  *Ended = false;
  // A node starts with four bytes: type, subtype and a length, low byte first, that includes these
  // four. Bytes 0x2c and 0x01 make 300. Nodes of 12 and 10 bytes before the end node give 22 with
  // *Ended true; any other way out leaves it false.
  while (Offset + 4 <= Limit) {
    UINT8 Type = Path[Offset];
    UINT8 SubType = Path[Offset + 1];
    size_t Length = Path[Offset + 2] | (size_t(Path[Offset + 3]) << 8);
    if (Type == END_DEVICE_PATH_TYPE && SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE) {
      *Ended = true;
      return Offset;
    }
    // A length of 0 would keep the walk in place for ever, and 1 to 3 would land inside the
    // header. The sum cannot wrap: Length is at most 65535 and callers' limits are at most half of
    // SIZE_MAX.
    if (Length < 4 || Offset + Length > Limit) return Offset;
    Offset += Length;
  }
  return Offset;
}

// Finds the handle with this protocol whose own device path is the longest leading part of the
// caller's path, then moves the caller's pointer to what remains. A handle must carry both the
// protocol and a device path to be considered.
EFI_STATUS EFIAPI BsLocateDevicePath(const EFI_GUID* Protocol,
                                     EFI_DEVICE_PATH_PROTOCOL** DevicePath, EFI_HANDLE* Device) {
  Call Entry = NewCall("LocateDevicePath", DevicePath != nullptr ? *DevicePath : nullptr);
  SetGuid(Entry, Protocol);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (Protocol == nullptr || DevicePath == nullptr || *DevicePath == nullptr ||
        Device == nullptr) {
      return EFI_INVALID_PARAMETER;
    }
    const auto* Source = reinterpret_cast<const UINT8*>(*DevicePath);
    bool Ended;
    // The caller's path is walked node by node, never past a malformed node.
    size_t SourceLength = PathPrefixLength(Source, SIZE_MAX / 2, &Ended);
    EFI_HANDLE Best = nullptr;
    size_t BestLength = 0;
    for (auto& Record : S.Handles) {
      if (!S.Has(Record.get(), *Protocol)) continue;
      const auto* Path =
          static_cast<const UINT8*>(S.Interface(Record.get(), EFI_DEVICE_PATH_PROTOCOL_GUID));
      if (Path == nullptr) continue;
      bool PathEnded;
      size_t Length = PathPrefixLength(Path, 65536, &PathEnded);
      // A path without a proper end node is skipped. One longer than the source cannot be its
      // prefix, and leaving it out keeps the comparison below within the source bytes already
      // walked.
      if (!PathEnded || Length > SourceLength) continue;
      if (std::memcmp(Path, Source, Length) != 0) continue;
      // Best is tested as well as the length because a path of just an end node has length 0 and
      // still matches. Between equal lengths the handle created first stays.
      if (Best == nullptr || Length > BestLength) {
        Best = Record.get();
        BestLength = Length;
      }
    }
    // Neither output is written when nothing matches. On a match of 22 bytes *DevicePath moves on
    // by 22; if the whole path matched, it then points at the end node.
    if (Best == nullptr) return EFI_NOT_FOUND;
    *Device = Best;
    *DevicePath = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL*>(
        const_cast<UINT8*>(Source + BestLength));
    Entry.Result = Best;
    Entry.Out = BestLength;
    return EFI_SUCCESS;
  });
}

// Never blocks. The key event is the one event accepted, and with no key queued the wait returns
// the EmptyWaitStatus set on the input, so a program that waits for a key cannot hang the test.
EFI_STATUS EFIAPI BsWaitForEvent(UINTN NumberOfEvents, EFI_EVENT* Event, UINTN* Index) {
  Call Entry = NewCall("WaitForEvent", Event != nullptr && NumberOfEvents > 0 ? Event[0] : nullptr);
  Entry.Arg = NumberOfEvents;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (NumberOfEvents == 0 || Event == nullptr || Index == nullptr) return EFI_INVALID_PARAMETER;
    ++S.ConIn.WaitCount;
    // All the events are checked before the keys are looked at, so a foreign event is an error
    // even when a key is ready. Index tells the caller which one it was.
    for (UINTN I = 0; I < NumberOfEvents; ++I) {
      if (Event[I] != &S.KeyEvent) {
        *Index = I;
        return EFI_INVALID_PARAMETER;
      }
    }
    if (S.ConIn.Keys.empty()) return S.ConIn.EmptyWaitStatus;
    S.KeySignalled = true;
    *Index = 0;
    Entry.Out = 0;
    return EFI_SUCCESS;
  });
}

// Asks without waiting and leaves the key queued, so the answer stays ready until the key is read.
EFI_STATUS EFIAPI BsCheckEvent(EFI_EVENT Event) {
  Call Entry = NewCall("CheckEvent", Event);
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    FirmwareState& S = St();
    if (Event != &S.KeyEvent) return EFI_INVALID_PARAMETER;
    if (S.ConIn.Keys.empty()) return EFI_NOT_READY;
    S.KeySignalled = true;
    return EFI_SUCCESS;
  });
}

EFI_TPL EFIAPI BsRaiseTPL(EFI_TPL NewTpl) {
  Call Entry = NewCall("RaiseTPL");
  Entry.Arg = NewTpl;
  // Read before the body overwrites the level. The service returns a level and not a status, so
  // LoggedCall's result is dropped.
  EFI_TPL Old = St().Tpl;
  (void)LoggedCall(Entry, [&]() -> EFI_STATUS {
    St().Tpl = NewTpl;
    return EFI_SUCCESS;
  });
  return Old;
}

VOID EFIAPI BsRestoreTPL(EFI_TPL OldTpl) {
  Call Entry = NewCall("RestoreTPL");
  Entry.Arg = OldTpl;
  (void)LoggedCall(Entry, [&]() -> EFI_STATUS {
    St().Tpl = OldTpl;
    return EFI_SUCCESS;
  });
}

VOID EFIAPI BsCopyMem(VOID* Destination, const VOID* Source, UINTN Length) {
  Call Entry = NewCall("CopyMem", Destination);
  Entry.Arg = Length;
  (void)LoggedCall(Entry, [&]() -> EFI_STATUS {
    // UEFI lets the two ranges of CopyMem overlap, so this must be memmove and not memcpy.
    std::memmove(Destination, Source, Length);
    return EFI_SUCCESS;
  });
}

VOID EFIAPI BsSetMem(VOID* Buffer, UINTN Size, UINT8 Value) {
  Call Entry = NewCall("SetMem", Buffer);
  Entry.Arg = Size;
  Entry.Arg2 = Value;
  (void)LoggedCall(Entry, [&]() -> EFI_STATUS {
    // SetMem takes the size before the value, memset the value before the size.
    std::memset(Buffer, Value, Size);
    return EFI_SUCCESS;
  });
}

EFI_STATUS Unsupported(const char* Name) {
  Call Entry = NewCall(Name);
  return LoggedCall(Entry, [] { return EFI_UNSUPPORTED; });
}

// The members this system never calls: recorded, EFI_UNSUPPORTED.
#define SIMFW_UNSUPPORTED(Member, ...)                     \
  EFI_STATUS EFIAPI Bs##Member(__VA_ARGS__) { return Unsupported(#Member); }

// Each line defines one function with the prefix Bs, and the member's name doubles as its name in
// the call log. The parameter types must match the table's field, or the assignment in
// InitBootServices does not compile; fields that are plain VOID* go through Untyped.
SIMFW_UNSUPPORTED(AllocatePages, EFI_ALLOCATE_TYPE, EFI_MEMORY_TYPE, UINTN, EFI_PHYSICAL_ADDRESS*)
SIMFW_UNSUPPORTED(FreePages, EFI_PHYSICAL_ADDRESS, UINTN)
SIMFW_UNSUPPORTED(GetMemoryMap, UINTN*, VOID*, UINTN*, UINTN*, UINT32*)
SIMFW_UNSUPPORTED(CreateEvent, UINT32, EFI_TPL, EFI_EVENT_NOTIFY, VOID*, EFI_EVENT*)
SIMFW_UNSUPPORTED(SetTimer, EFI_EVENT, UINT32, UINT64)
SIMFW_UNSUPPORTED(SignalEvent, EFI_EVENT)
SIMFW_UNSUPPORTED(CloseEvent, EFI_EVENT)
SIMFW_UNSUPPORTED(InstallProtocolInterface, EFI_HANDLE*, const EFI_GUID*, EFI_INTERFACE_TYPE, VOID*)
SIMFW_UNSUPPORTED(ReinstallProtocolInterface, EFI_HANDLE, const EFI_GUID*, VOID*, VOID*)
SIMFW_UNSUPPORTED(UninstallProtocolInterface, EFI_HANDLE, const EFI_GUID*, VOID*)
SIMFW_UNSUPPORTED(RegisterProtocolNotify, const EFI_GUID*, EFI_EVENT, VOID**)
SIMFW_UNSUPPORTED(InstallConfigurationTable, const EFI_GUID*, VOID*)
SIMFW_UNSUPPORTED(LoadImage, BOOLEAN, EFI_HANDLE, EFI_DEVICE_PATH_PROTOCOL*, VOID*, UINTN, EFI_HANDLE*)
SIMFW_UNSUPPORTED(StartImage, EFI_HANDLE, UINTN*, CHAR16**)
SIMFW_UNSUPPORTED(Exit, EFI_HANDLE, EFI_STATUS, UINTN, CHAR16*)
SIMFW_UNSUPPORTED(UnloadImage, EFI_HANDLE)
SIMFW_UNSUPPORTED(ExitBootServices, EFI_HANDLE, UINTN)
SIMFW_UNSUPPORTED(GetNextMonotonicCount, UINT64*)
SIMFW_UNSUPPORTED(SetWatchdogTimer, UINTN, UINT64, UINTN, CHAR16*)
SIMFW_UNSUPPORTED(ConnectController, EFI_HANDLE, EFI_HANDLE*, EFI_DEVICE_PATH_PROTOCOL*, BOOLEAN)
SIMFW_UNSUPPORTED(DisconnectController, EFI_HANDLE, EFI_HANDLE, EFI_HANDLE)
SIMFW_UNSUPPORTED(OpenProtocolInformation, EFI_HANDLE, const EFI_GUID*, VOID**, UINTN*)
SIMFW_UNSUPPORTED(ProtocolsPerHandle, EFI_HANDLE, EFI_GUID***, UINTN*)
SIMFW_UNSUPPORTED(LocateHandleBuffer, EFI_LOCATE_SEARCH_TYPE, const EFI_GUID*, VOID*, UINTN*, EFI_HANDLE**)
SIMFW_UNSUPPORTED(InstallMultipleProtocolInterfaces, EFI_HANDLE*, ...)
SIMFW_UNSUPPORTED(UninstallMultipleProtocolInterfaces, EFI_HANDLE, ...)
SIMFW_UNSUPPORTED(CalculateCrc32, VOID*, UINTN, UINT32*)
SIMFW_UNSUPPORTED(CreateEventEx, UINT32, EFI_TPL, EFI_EVENT_NOTIFY, const VOID*, const EFI_GUID*, EFI_EVENT*)
#undef SIMFW_UNSUPPORTED

// Waiting moves the clock on by as long, so that a sleep shows in GetTime.
EFI_STATUS EFIAPI BsStall(UINTN Microseconds) {
  Call Entry = NewCall("Stall");
  Entry.Arg = Microseconds;
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    // Returns at once in real time. Microseconds become nanoseconds, 2500 giving 2500000, and are
    // widened to 64 bits first, so that 5 seconds does not overflow where UINTN has 32 bits.
    AdvanceClock(St().Clock, UINT64(Microseconds) * 1000);
    return EFI_SUCCESS;
  });
}

EFI_STATUS EFIAPI RsGetTime(EFI_TIME* Time, EFI_TIME_CAPABILITIES* Capabilities) {
  Call Entry = NewCall("GetTime");
  return LoggedCall(Entry, [&]() -> EFI_STATUS {
    if (Time == nullptr) return EFI_INVALID_PARAMETER;
    *Time = St().Clock;
    // Capabilities is optional. The first value is the resolution in counts per second, so the
    // clock claims nanoseconds; the others are the accuracy and whether setting the time clears
    // the finer digits.
    if (Capabilities != nullptr) *Capabilities = {1000000000, 0, FALSE};
    return EFI_SUCCESS;
  });
}

// For the table's fields declared as VOID*, which do not accept a function pointer without a cast.
template <typename Function>
VOID* Untyped(Function* Target) {
  return reinterpret_cast<VOID*>(Target);
}

}  // namespace

// Fills each service, the unsupported ones too, so that a program calling one gets a status and a
// log entry instead of jumping through a null pointer.
void InitBootServices(FirmwareState& S) {
  EFI_BOOT_SERVICES& B = S.BootServices;
  B.Hdr.Signature = 0x56524553544F4F42ull;  // "BOOTSERV"
  // The major version is in the upper 16 bits and the minor, times ten, in the lower: 2.7 becomes
  // 0x00020046.
  B.Hdr.Revision = (2u << 16) | 70u;
  B.Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);
  B.RaiseTPL = BsRaiseTPL;
  B.RestoreTPL = BsRestoreTPL;
  B.AllocatePages = BsAllocatePages;
  B.FreePages = BsFreePages;
  B.GetMemoryMap = BsGetMemoryMap;
  B.AllocatePool = BsAllocatePool;
  B.FreePool = BsFreePool;
  B.CreateEvent = BsCreateEvent;
  B.SetTimer = BsSetTimer;
  B.WaitForEvent = BsWaitForEvent;
  B.SignalEvent = BsSignalEvent;
  B.CloseEvent = BsCloseEvent;
  B.CheckEvent = BsCheckEvent;
  B.InstallProtocolInterface = BsInstallProtocolInterface;
  B.ReinstallProtocolInterface = BsReinstallProtocolInterface;
  B.UninstallProtocolInterface = BsUninstallProtocolInterface;
  B.HandleProtocol = BsHandleProtocol;
  B.Reserved = nullptr;
  B.RegisterProtocolNotify = BsRegisterProtocolNotify;
  B.LocateHandle = BsLocateHandle;
  B.LocateDevicePath = BsLocateDevicePath;
  B.InstallConfigurationTable = BsInstallConfigurationTable;
  B.LoadImage = BsLoadImage;
  B.StartImage = BsStartImage;
  B.Exit = BsExit;
  B.UnloadImage = BsUnloadImage;
  B.ExitBootServices = BsExitBootServices;
  B.GetNextMonotonicCount = BsGetNextMonotonicCount;
  B.Stall = BsStall;
  B.SetWatchdogTimer = BsSetWatchdogTimer;
  B.ConnectController = BsConnectController;
  B.DisconnectController = BsDisconnectController;
  B.OpenProtocol = BsOpenProtocol;
  B.CloseProtocol = BsCloseProtocol;
  B.OpenProtocolInformation = Untyped(BsOpenProtocolInformation);
  B.ProtocolsPerHandle = BsProtocolsPerHandle;
  B.LocateHandleBuffer = BsLocateHandleBuffer;
  B.LocateProtocol = BsLocateProtocol;
  B.InstallMultipleProtocolInterfaces = Untyped(BsInstallMultipleProtocolInterfaces);
  B.UninstallMultipleProtocolInterfaces = Untyped(BsUninstallMultipleProtocolInterfaces);
  B.CalculateCrc32 = BsCalculateCrc32;
  B.CopyMem = BsCopyMem;
  B.SetMem = BsSetMem;
  B.CreateEventEx = BsCreateEventEx;
}

// ---------------------------------------------------------------------------
// The firmware object

Firmware::Firmware() : State_(std::make_unique<FirmwareState>()) {
  // Callbacks know one firmware, so a second would take over the calls meant for the first.
  if (LiveFirmware != nullptr) Die("a second sim::Firmware while one is live");
  // Set before the rest of the setup, so that St() already works for whatever runs below.
  LiveFirmware = this;
  FirmwareState& S = *State_;
  S.Image = S.MakeHandle();
  // Added directly: the handle is new, so there is no earlier entry to replace, which is what
  // InstallProtocol looks for.
  S.Lookup(S.Image)->Protocols.push_back({EFI_LOADED_IMAGE_PROTOCOL_GUID, S.LoadedImage.data()});
  InitBootServices(S);
  InitConsoles(S);
  InitShells(S);
  EFI_SYSTEM_TABLE& T = S.SystemTable;
  T.Hdr.Signature = 0x5453595320494249ull;  // "IBI SYST"
  T.Hdr.Revision = (2u << 16) | 70u;
  T.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  // Static because the table keeps a pointer to it, and an array that can be written because the
  // field is not const.
  static CHAR16 Vendor[] = u"simfw";
  T.FirmwareVendor = Vendor;
  T.FirmwareRevision = 0x00010000;
  T.ConsoleInHandle = S.MakeHandle();
  T.ConIn = &S.ConIn.Protocol;
  T.ConsoleOutHandle = S.MakeHandle();
  T.ConOut = &S.ConOut.Protocol;
  T.StandardErrorHandle = S.MakeHandle();
  T.StdErr = &S.StdErr.Protocol;
  S.RuntimeServices.Hdr.Signature = 0x56524553544E5552ull;  // "RUNTSERV"
  S.RuntimeServices.Hdr.Revision = (2u << 16) | 70u;
  S.RuntimeServices.Hdr.HeaderSize = sizeof(EFI_RUNTIME_SERVICES);
  S.RuntimeServices.GetTime = RsGetTime;
  T.RuntimeServices = &S.RuntimeServices;
  T.BootServices = &S.BootServices;
  T.NumberOfTableEntries = 0;
  T.ConfigurationTable = nullptr;
  // A program name and no arguments, until a test sets its own.
  SetArguments({u"pwd.efi"});
}

// Frees what the program left behind, files still open and pool blocks never freed, so ask
// Problems or Leaks before this runs. Pointers a test kept into the pool are dead afterwards.
// LiveFirmware is cleared last, so St() still works while the files are deleted.
Firmware::~Firmware() {
  FirmwareState& S = *State_;
  for (auto& [Handle, File] : S.Files) delete File;
  S.Files.clear();
  for (auto& [Address, Host] : S.Pool) std::free(Host.Memory);
  S.Pool.clear();
  LiveFirmware = nullptr;
}

// Null when no firmware is live, where St() would end the process.
Firmware* Firmware::Live() { return LiveFirmware; }
EFI_SYSTEM_TABLE* Firmware::SystemTable() { return &State_->SystemTable; }
EFI_BOOT_SERVICES* Firmware::BootServices() { return &State_->BootServices; }
EFI_HANDLE Firmware::ImageHandle() const { return State_->Image; }

EFI_HANDLE Firmware::NewHandle() { return State_->MakeHandle(); }

// A test's way to set up the database, not logged as a call. A null handle makes a new one; a
// handle not in the database ends the process. Installing a protocol again replaces its interface,
// so a handle holds a GUID once and the lookups cannot meet a stale entry.
EFI_HANDLE Firmware::InstallProtocol(EFI_HANDLE Handle, const EFI_GUID& Protocol,
                                     void* Interface) {
  FirmwareState& S = *State_;
  if (Handle == nullptr) Handle = S.MakeHandle();
  HandleRecord* Record = S.Lookup(Handle);
  if (Record == nullptr) Die("InstallProtocol on a handle that is not in the database");
  for (auto& [Installed, Existing] : Record->Protocols) {
    if (SameGuid(Installed, Protocol)) {
      Existing = Interface;
      return Handle;
    }
  }
  Record->Protocols.push_back({Protocol, Interface});
  return Handle;
}

// False when the handle or the protocol is not there. The handle stays in the database, and
// records of opens stay too, so OpenCount still counts them.
bool Firmware::UninstallProtocol(EFI_HANDLE Handle, const EFI_GUID& Protocol) {
  HandleRecord* Record = State_->Lookup(Handle);
  if (Record == nullptr) return false;
  auto& List = Record->Protocols;
  auto Found = std::find_if(List.begin(), List.end(),
                            [&](auto& Item) { return SameGuid(Item.first, Protocol); });
  if (Found == List.end()) return false;
  List.erase(Found);
  return true;
}

void* Firmware::InterfaceOn(EFI_HANDLE Handle, const EFI_GUID& Protocol) const {
  return State_->Interface(Handle, Protocol);
}

// Counts opens not yet closed, by any agent and controller.
size_t Firmware::OpenCount(EFI_HANDLE Handle, const EFI_GUID& Protocol) const {
  return std::count_if(State_->Opens.begin(), State_->Opens.end(), [&](const OpenRecord& Open) {
    return Open.Handle == Handle && SameGuid(Open.Guid, Protocol);
  });
}

// --- call log

const std::vector<Call>& Firmware::CallLog() const { return State_->Log; }

// Returns copies, which stay valid after ClearCallLog, while the reference from CallLog shows the
// log as it changes. The name must match in full.
std::vector<Call> Firmware::Calls(std::string_view Name) const {
  std::vector<Call> Found;
  for (const Call& Entry : State_->Log) {
    if (Entry.Name == Name) Found.push_back(Entry);
  }
  return Found;
}

size_t Firmware::CallCount(std::string_view Name) const {
  return std::count_if(State_->Log.begin(), State_->Log.end(),
                       [&](const Call& Entry) { return Entry.Name == Name; });
}

// Keeps the order of the calls. "Locate" takes in LocateHandle, LocateProtocol and
// LocateDevicePath; an empty prefix takes in all calls.
std::vector<std::string> Firmware::CallNames(std::string_view Prefix) const {
  std::vector<std::string> Names;
  for (const Call& Entry : State_->Log) {
    if (Entry.Name.compare(0, Prefix.size(), Prefix) == 0) Names.push_back(Entry.Name);
  }
  return Names;
}

// Empties the log alone: the failure rules stay, with the calls they have counted so far.
void Firmware::ClearCallLog() { State_->Log.clear(); }
void Firmware::KeepCallLog(bool Keep) { State_->KeepLog = Keep; }

std::string Firmware::DumpCallLog() const {
  std::string Text;
  for (const Call& Entry : State_->Log) Text += Describe(Entry) + "\n";
  return Text;
}

// Rules add up, and a second one for the same name does not replace the first. Nth counts from 1,
// since Inject raises the count before comparing; the name is the one used in the call log.
void Firmware::FailCall(std::string_view Name, size_t Nth, EFI_STATUS Status, Repeat How) {
  FailRule Rule;
  Rule.Name = std::string(Name);
  Rule.Nth = Nth;
  Rule.Status = Status;
  Rule.How = How;
  State_->Rules.push_back(Rule);
}

// Drops queued odd answers along with the rules. A failure armed with FailAllocation is separate
// and stays until ClearAllocationFailures.
void Firmware::ClearCallFailures() {
  State_->Rules.clear();
  State_->OddAnswers.clear();
}

// Answers queue up by name and are used one a call, oldest first. They have an effect just for
// services that pass their result through OddAnswer, as LocateHandle does.
void Firmware::QueueOddAnswer(std::string_view Name, EFI_STATUS Status, UINTN Size) {
  State_->OddAnswers[std::string(Name)].push_back({Status, Size});
}

// Gives the real status back unless an answer is queued. Both tests are needed: a name never
// queued has no entry, while one used up keeps an empty queue. The false size goes to the caller
// and the log alike.
EFI_STATUS FirmwareState::OddAnswer(Call& Entry, UINTN* Size, EFI_STATUS Status) {
  auto Queue = OddAnswers.find(Entry.Name);
  if (Queue == OddAnswers.end() || Queue->second.empty()) return Status;
  SizedAnswer Odd = Queue->second.front();
  Queue->second.pop_front();
  *Size = Odd.Size;
  Entry.Out = Odd.Size;
  return Odd.Status;
}

// --- pool

void Firmware::FailAllocation(size_t Nth, Repeat How) {
  // There is one allocation rule at a time: this replaces the earlier one and starts its count
  // again from zero.
  State_->AllocRule = {true, Nth, 0, How};
}

// Disarms the rule; the totals reported below keep their values.
void Firmware::ClearAllocationFailures() { State_->AllocRule = {}; }
size_t Firmware::AllocationCount() const { return State_->AllocationRequests; }
size_t Firmware::FailedAllocations() const { return State_->AllocationFailures; }
const std::vector<AllocationRequest>& Firmware::AllocationRequests() const {
  return State_->Requests;
}

namespace {

// Permission for the block or for its type is enough. Outstanding and Leaks both ask here, so they
// agree on what a leak is.
bool Counted(const FirmwareState& S, const PoolBlock& Block) {
  return !Block.LeakAllowed && !S.AllowedTypes.count(Block.Type);
}

// Sorted by serial so that reports list blocks in the order they were allocated, whatever
// addresses the host gave them.
std::vector<PoolBlock> SortedBlocks(const FirmwareState& S) {
  std::vector<PoolBlock> All;
  for (auto& [Address, Host] : S.Pool) All.push_back(Host.Block);
  std::sort(All.begin(), All.end(),
            [](const PoolBlock& A, const PoolBlock& B) { return A.Serial < B.Serial; });
  return All;
}

}  // namespace

PoolTotals Firmware::Outstanding() const {
  PoolTotals Totals;
  for (auto& [Address, Host] : State_->Pool) {
    if (!Counted(*State_, Host.Block)) continue;
    ++Totals.Blocks;
    Totals.Bytes += Host.Block.Size;
  }
  return Totals;
}

// A type passed to AllowLeaksOfType gives zero here, even with blocks of it still allocated.
PoolTotals Firmware::Outstanding(EFI_MEMORY_TYPE Type) const {
  PoolTotals Totals;
  for (auto& [Address, Host] : State_->Pool) {
    if (Host.Block.Type != Type || !Counted(*State_, Host.Block)) continue;
    ++Totals.Blocks;
    Totals.Bytes += Host.Block.Size;
  }
  return Totals;
}

// Includes the blocks that are allowed to leak, which Leaks leaves out.
std::vector<PoolBlock> Firmware::Blocks() const { return SortedBlocks(*State_); }

std::vector<PoolBlock> Firmware::Leaks() const {
  std::vector<PoolBlock> Found;
  for (const PoolBlock& Block : SortedBlocks(*State_)) {
    if (Counted(*State_, Block)) Found.push_back(Block);
  }
  return Found;
}

// An address that is no block is ignored. The permission belongs to the block and goes when it is
// freed, so a later block at the same address starts without it.
void Firmware::AllowLeak(const void* Buffer) {
  auto Found = State_->Pool.find(Buffer);
  if (Found != State_->Pool.end()) Found->second.Block.LeakAllowed = true;
}

// Looked up when blocks are counted, so it also covers blocks allocated before this call.
void Firmware::AllowLeaksOfType(EFI_MEMORY_TYPE Type) { State_->AllowedTypes.insert(Type); }

bool Firmware::IsPoolBlock(const void* Buffer) const { return State_->Pool.count(Buffer) != 0; }

size_t Firmware::FreeFaults() const { return State_->FreeFaultCount; }

// --- consoles

TextOutput& Firmware::ConOut() { return State_->ConOut; }
TextOutput& Firmware::StdErr() { return State_->StdErr; }
TextInput& Firmware::ConIn() { return State_->ConIn; }
// Clears the table's pointer alone. The object behind ConOut() remains, so a test can still look
// at what it holds after the program ran without a console.
void Firmware::RemoveConOut() { State_->SystemTable.ConOut = nullptr; }
void Firmware::RemoveStdErr() { State_->SystemTable.StdErr = nullptr; }
void Firmware::RemoveConIn() { State_->SystemTable.ConIn = nullptr; }

// --- checks

std::string Firmware::Problems() const {
  // An empty result means that nothing was found. Otherwise there is a line for each leaked block,
  // then each file still open, then each recorded fault.
  const FirmwareState& S = *State_;
  std::string Text;
  for (const PoolBlock& Block : Leaks()) {
    Text += "leaked pool block #" + std::to_string(Block.Serial) + ": " +
            std::to_string(Block.Size) + " bytes of memory type " + std::to_string(Block.Type) +
            "\n";
  }
  for (auto& [Handle, File] : S.Files) {
    // A NUL file is named without touching its owner or target, which the other branch needs for
    // the mapping and path.
    std::string Where = File->Nul ? std::string("NUL")
                                  : Narrow(File->Owner->MapName()) + PathOf(File->Target.get());
    Text += "file handle still open: " + Where + "\n";
  }
  for (const std::string& Fault : S.Faults) Text += Fault + "\n";
  return Text;
}

const std::vector<std::string>& Firmware::Faults() const { return State_->Faults; }

}  // namespace sim
