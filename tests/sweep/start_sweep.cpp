#include "sweep/start_sweep.h"

#include <map>
#include <set>

#include "host_compat.h"

#include "libc/runtime_block.h"
#include "print/console_print.h"

namespace sweep {

namespace {

std::u16string LongDirectory() {
  std::u16string Text = u"fs0:\\";
  while (Text.size() < 700) Text += char16_t(u'a' + Text.size() % 26);
  return Text;
}

void Prepare(sim::Firmware& Fw, const StartSetup& Setup) {
  Fw.AddVolume();
  Fw.SetCurrentDirectory("FS0:\\EFI\\Tools");
  if (Setup.Shell == ShellKind::Current) {
    Fw.StartCurrentShell();
    if (Setup.Directory) Fw.Shell().CurDirAnswer = *Setup.Directory;
  } else {
    Fw.StartLegacyShell();
    if (Setup.Directory) Fw.Legacy().CurDirAnswer = *Setup.Directory;
  }
}

// The texts of the prints that main makes for a directory: one print up to the
// 320 characters that a print holds (with the current shell's CR LF), else
// consecutive pieces and the line end on its own.
std::vector<std::u16string> DirectoryPrints(const std::optional<std::u16string>& Directory,
                                            bool EndLine) {
  if (!Directory) return {u"pwd: the shell has no current directory\r\n"};
  const size_t Piece = ConsoleLineSize - 1;
  const std::u16string LineEnd = EndLine ? u"\r\n" : u"";
  if (Directory->size() + LineEnd.size() <= Piece) return {*Directory + LineEnd};
  std::vector<std::u16string> Prints;
  for (size_t Done = 0; Done < Directory->size(); Done += Piece) {
    Prints.push_back(Directory->substr(Done, Piece));
  }
  if (EndLine) Prints.push_back(LineEnd);
  return Prints;
}

struct StartExpectation {
  EFI_STATUS Status = EFI_SUCCESS;
  std::u16string Shown;
  // The argument source that the module entry opened and that discovery had
  // not found, which nothing closes.
  bool ArgumentOpenLeft = false;
  std::vector<std::string> Unclassified;
};

// What a start gives when the faults that fired are these: each fault has the
// effect that start-up, discovery, console print and main give it.
StartExpectation Expect(const sim::Firmware& Fw, const StartSetup& Setup, Marks From) {
  const bool Current = Setup.Shell == ShellKind::Current;
  StartExpectation Result;
  bool NoShellProtocol = false, NoParametersFound = false, LegacyScanFails = false;
  bool NoLegacyInterfaceFound = false, NoArgumentSource = false, NoBlock = false;
  bool StreamFails = false, DirectoryNull = false;
  std::set<size_t> PrintsUnallocated, OutputsRefused;

  std::map<std::string, size_t> GuidOpens;  // OpenProtocol calls by GUID name
  std::map<unsigned long long, size_t> Sizes;
  size_t Outputs = 0;
  const std::vector<sim::Call>& Log = Fw.CallLog();
  for (size_t Index = From.Log; Index < Log.size(); ++Index) {
    const sim::Call& Entry = Log[Index];
    if (Entry.Name == "AllocatePool") {
      size_t Ordinal = ++Sizes[Entry.Arg2];
      if (!EFI_ERROR(Entry.Status)) continue;
      if (Entry.Arg2 == sizeof(RuntimeBlock)) {
        NoBlock = true;  // the start-up gives up: EFI_OUT_OF_RESOURCES, shown as unsupported
      } else if (Entry.Arg2 == ConsoleLineSize * sizeof(CHAR16)) {
        PrintsUnallocated.insert(Ordinal);  // that print shows nothing
      } else if (!Current) {
        LegacyScanFails = true;  // the handle buffer: the environment counts as absent
      } else {
        Result.Unclassified.push_back("allocation of " + std::to_string(Entry.Arg2) + " bytes");
      }
      continue;
    }
    size_t GuidOrdinal = 0;
    if (Entry.Name == "OpenProtocol" && Entry.HasGuid) {
      GuidOrdinal = ++GuidOpens[sim::GuidName(Entry.Guid)];
    }
    if (Entry.Name == "ConOut.OutputString") ++Outputs;
    if (!Entry.Injected) continue;
    const std::string& Name = Entry.Name;
    if (Name == "OpenProtocol") {
      // Refusing an interface that is not there changes nothing.
      if (Fw.InterfaceOn(const_cast<void*>(Entry.Target), Entry.Guid) == nullptr) continue;
      if (sim::SameGuid(Entry.Guid, EFI_SHELL_PARAMETERS_PROTOCOL_GUID)) {
        // Discovery opens it first, the module entry second.
        (GuidOrdinal == 1 ? NoParametersFound : NoArgumentSource) = true;
      } else if (sim::SameGuid(Entry.Guid, EFI_SHELL_INTERFACE_GUID)) {
        (GuidOrdinal == 1 ? NoLegacyInterfaceFound : NoArgumentSource) = true;
      } else if (sim::SameGuid(Entry.Guid, EFI_SHELL_ENVIRONMENT2_GUID)) {
        LegacyScanFails = true;
      } else if (sim::SameGuid(Entry.Guid, EFI_SHELL_PROTOCOL_GUID)) {
        NoShellProtocol = true;
      } else {
        Result.Unclassified.push_back(Describe(Entry));
      }
    } else if (Name == "LocateProtocol") {
      if (Current) NoShellProtocol = true;
    } else if (Name == "LocateHandle") {
      if (!Current) LegacyScanFails = true;
    } else if (Name == "ConOut.QueryMode" || Name == "StdErr.QueryMode") {
      StreamFails = true;  // the console cannot be set up: that stream does not open
    } else if (Name == "ConOut.OutputString") {
      OutputsRefused.insert(Outputs);
    } else if (Name == "ShellEnv.CurDir" || Name == "Shell.GetCurDir") {
      DirectoryNull = true;
    } else if (Name != "FreePool" && Name != "CloseProtocol") {
      // A refused free or close changes no result; CheckNothingLeft accounts for them.
      Result.Unclassified.push_back(Describe(Entry));
    }
  }
  const std::vector<sim::AllocationRequest>& Requests = Fw.AllocationRequests();
  for (size_t Index = From.Requests; Index < Requests.size(); ++Index) {
    // The legacy shell's own copy of the directory text.
    if (Requests[Index].Failed && Requests[Index].ByFirmware) DirectoryNull = true;
  }

  // Discovery: the legacy environment is looked for only without a complete
  // current pair.
  const bool ShellProtocol = Current && !NoShellProtocol;
  const bool Parameters = Current && !NoParametersFound;
  bool Environment = false;
  if (!(ShellProtocol && Parameters)) Environment = !Current && !LegacyScanFails;
  Result.ArgumentOpenLeft =
      !NoArgumentSource && (Current ? NoParametersFound : NoLegacyInterfaceFound);

  Result.Status = EFI_UNSUPPORTED;
  if (NoArgumentSource || NoBlock) return Result;  // nothing runs, nothing is printed

  std::vector<std::u16string> Prints;
  if (StreamFails) {
    Prints.push_back(u"ERROR Initializing Standard IO: Invalid argument.\r\n    Invalid Parameter\r\n");
  }
  std::optional<std::u16string> Directory;
  if (!DirectoryNull) {
    Directory = Setup.Directory ? *Setup.Directory
                                : (Current ? Fw.CurrentDirectory() : Fw.LegacyCurrentDirectory());
  }
  if (Environment || ShellProtocol) {
    // The legacy environment wins where both are there; only the current
    // shell's answer ends its line.
    for (const std::u16string& Print : DirectoryPrints(Directory, !Environment)) {
      Prints.push_back(Print);
    }
    if (Directory) Result.Status = EFI_SUCCESS;
  } else {
    Prints.push_back(u"pwd: the current directory cannot be determined without a shell\r\n");
  }
  size_t Allocation = 0, Output = 0;
  for (const std::u16string& Print : Prints) {
    if (PrintsUnallocated.count(++Allocation) != 0) continue;
    if (OutputsRefused.count(++Output) != 0) continue;
    Result.Shown += Print;
  }
  return Result;
}

Findings RunStart(const StartSetup& Setup, const std::optional<Fault>& Injected,
                  const StartRunner& Run) {
  Findings Found;
  sim::Firmware Fw;
  Prepare(Fw, Setup);
  Marks From = Marks::Now(Fw);
  if (Injected) Injected->Arm(Fw);
  EFI_STATUS Status = EFI_SUCCESS;
  if (!Run(Fw, Status)) {
    Found.Wrong.push_back("the system could not be started");
    return Found;
  }
  StartExpectation Expected = Expect(Fw, Setup, From);
  for (const std::string& What : Expected.Unclassified) {
    Found.Wrong.push_back("a fault the sweep has no expectation for: " + What);
  }
  Found.ExpectEq(Status, Expected.Status, "status");
  Found.ExpectEq(Fw.ConOut().Text, Expected.Shown, "console");
  Found.ExpectEq(Fw.StdErr().Text, std::u16string(), "standard error console");
  Fired What = WhatFired(Fw, From);
  CheckNothingLeft(Fw, What, Found, [&](const void* Handle, const EFI_GUID& Protocol) {
    const EFI_GUID& Source = Setup.Shell == ShellKind::Current ? EFI_SHELL_PARAMETERS_PROTOCOL_GUID
                                                               : EFI_SHELL_INTERFACE_GUID;
    return Expected.ArgumentOpenLeft && Handle == Fw.ImageHandle() &&
           sim::SameGuid(Protocol, Source);
  });
  return Found;
}

// The reference run, unfaulted, in this process: the counts to sweep over.
template <typename Use>
void Reference(const StartSetup& Setup, const StartRunner& Run, Use&& Take) {
  sim::Firmware Fw;
  Prepare(Fw, Setup);
  Marks From = Marks::Now(Fw);
  EFI_STATUS Status;
  if (!Run(Fw, Status)) return;
  Take(Fw, From);
}

void Sweep(const std::string& Name, const StartRunner& Run, bool Calls) {
  Tally Count(Name);
  for (const StartSetup& Setup : StartSetups()) {
    std::vector<Fault> Faults;
    Reference(Setup, Run, [&](const sim::Firmware& Fw, Marks From) {
      Faults = Calls ? CallFaults(Fw, From.Log, [](const sim::Call&) { return true; })
                     : AllocationFaults(Fw.AllocationCount() - From.Requests);
    });
    Count.Add(std::string(Setup.Name) + ", no fault",
              RunIsolated([&] { return RunStart(Setup, std::nullopt, Run); }));
    for (const Fault& One : Faults) {
      Count.Add(std::string(Setup.Name) + ", " + One.Label(),
                RunIsolated([&] { return RunStart(Setup, One, Run); }));
    }
  }
  Count.Finish();
}

}  // namespace

const std::vector<StartSetup>& StartSetups() {
  static const std::vector<StartSetup> Setups = {
      {"legacy shell", ShellKind::Legacy, std::nullopt},
      {"legacy shell, long directory", ShellKind::Legacy, LongDirectory()},
      {"current shell", ShellKind::Current, std::nullopt},
      {"current shell, long directory", ShellKind::Current, LongDirectory()},
  };
  return Setups;
}

void SweepStartAllocations(const std::string& Name, const StartRunner& Run) {
  Sweep(Name, Run, false);
}

void SweepStartCalls(const std::string& Name, const StartRunner& Run) { Sweep(Name, Run, true); }

}  // namespace sweep
