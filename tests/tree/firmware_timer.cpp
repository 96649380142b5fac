// The firmware's own timer, by which the tree program measures its sleeps:
// one-shot timer events that the firmware signals on its clock, checked once
// the sleep is over. A mark that has been signalled is a time that has passed.
#include <rt/base/firmware.h>
#include <rt/uefi/uefi.h>

namespace {

constexpr rt::UINT32 EvtTimer = 0x80000000;
constexpr rt::UINT32 TimerRelative = 2;  // EFI_TIMER_DELAY: in 100 ns units from now
constexpr int MarkCount = 9;

rt::EFI_EVENT marks[MarkCount];

}  // namespace

extern "C" int timer_mark_count(void) { return MarkCount; }

// Arms the marks, the k-th at first_us + k * step_us microseconds from now.
// 0, or -1 when the firmware refused one (those armed are closed).
extern "C" int arm_timer_marks(unsigned first_us, unsigned step_us) {
  rt::EFI_BOOT_SERVICES* services = rt::FirmwareContext.BootServices;
  for (int index = 0; index < MarkCount; ++index) {
    const rt::UINT64 delay = 10ull * (first_us + static_cast<rt::UINT64>(index) * step_us);
    if (services->CreateEvent(EvtTimer, 0x8, nullptr, nullptr, &marks[index]) != rt::EFI_SUCCESS ||
        services->SetTimer(marks[index], TimerRelative, delay) != rt::EFI_SUCCESS) {
      for (int armed = 0; armed <= index; ++armed) (void)services->CloseEvent(marks[armed]);
      return -1;
    }
  }
  return 0;
}

// How many marks have passed; every mark is closed.
extern "C" int passed_timer_marks(void) {
  rt::EFI_BOOT_SERVICES* services = rt::FirmwareContext.BootServices;
  int passed = 0;
  for (int index = 0; index < MarkCount; ++index) {
    if (services->CheckEvent(marks[index]) == rt::EFI_SUCCESS) ++passed;
    (void)services->CloseEvent(marks[index]);
  }
  return passed;
}
