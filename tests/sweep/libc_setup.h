// A firmware with one volume and a shell of either generation, discovered as
// the image's constructor would; a fresh runtime block with the standard
// streams open, as main finds them. The zone record, which is never freed, is
// the one allowed leak.
#pragma once

#include "sweep/fault_sweep.h"

#include "host_compat.h"

#include "libc/streams.h"
#include "libc/runtime_block.h"
#include "shell/shell_context.h"

namespace sweep {

inline sim::Volume* StartLibc(sim::Firmware& Fw, bool Legacy) {
  Fw.Attach();
  sim::Volume* Vol = &Fw.AddVolume();
  Fw.SetCurrentDirectory("FS0:\\");
  if (Legacy) {
    Fw.StartLegacyShell();
  } else {
    Fw.StartCurrentShell();
  }
  ShellConstructor(Fw.ImageHandle(), Fw.SystemTable());
  CreateRuntimeBlock();
  rt::freopen("stdin:", "r", rt::stdin);
  rt::freopen("stdout:", "w", rt::stdout);
  rt::freopen("stderr:", "w", rt::stderr);
  Fw.AllowLeaksOfType(EfiLoaderData);
  return Vol;
}

inline void StopLibc(sim::Firmware& Fw) {
  ReleaseRuntimeBlock();
  ReleaseShell(Fw.ImageHandle());
}

}  // namespace sweep
