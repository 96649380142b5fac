// A whole start of the application under either shell generation, with every
// pool allocation and every firmware and shell call failing in turn, and what
// each such run must give: the status and console text that the start-up, the
// shell discovery, console print and main give for that failure, and nothing
// left behind. Shared by the in-process sweep and the sweep of the built image.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "sweep/fault_sweep.h"

namespace sweep {

enum class ShellKind { Current, Legacy };

struct StartSetup {
  const char* Name;
  ShellKind Shell;
  std::optional<std::u16string> Directory;  // the shell's answer; unset: its real one
};

// The setups every start sweep runs: both shells, a short and a long directory.
const std::vector<StartSetup>& StartSetups();

// Starts the system (in-process or the built image) and gives its status; false
// when it could not be started at all.
using StartRunner = std::function<bool(sim::Firmware&, EFI_STATUS&)>;

// The two sweeps over every setup; each prints its summary line.
void SweepStartAllocations(const std::string& Name, const StartRunner& Run);
void SweepStartCalls(const std::string& Name, const StartRunner& Run);

}  // namespace sweep
