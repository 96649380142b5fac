#include "libc/stdlib/exit.h"

#include "base/firmware.h"
#include "libc/exit_close.h"
#include "uefi/status.h"

namespace rt {

namespace {

// The first block is static, so that 32 handlers need no pool memory; later
// blocks come from the pool, each linked to the one before it.
constexpr UINT32 BlockHandlers = 32;

// EXIT_FAILURE: what a run whose last writes failed ends with.
constexpr int ExitFailure = 1;

struct handler_block {
  handler_block* older;
  UINT32 count;
  exit_handler handlers[BlockHandlers];
};

// All zero at load, so that the lists cost the image no bytes of its own.
struct handler_list {
  handler_block first;
  handler_block* newest;  // null: the first
};

constinit handler_list exit_handlers = {};
constinit handler_list quick_exit_handlers = {};

handler_block* newest_block(handler_list* list) {
  return list->newest != nullptr ? list->newest : &list->first;
}

int add_handler(handler_list* list, exit_handler handler) {
  if (handler == nullptr) return -1;
  handler_block* block = newest_block(list);
  if (block->count == BlockHandlers) {
    auto* fresh = static_cast<handler_block*>(PoolAllocateZeroed(sizeof(handler_block)));
    if (fresh == nullptr) return -1;
    fresh->older = block;
    list->newest = block = fresh;
  }
  block->handlers[block->count++] = handler;
  return 0;
}

// The newest handler, taken off the list; null when there is none left.
exit_handler take_newest(handler_list* list) {
  for (handler_block* block = newest_block(list);; block = newest_block(list)) {
    if (block->count > 0) return block->handlers[--block->count];
    if (block == &list->first) return nullptr;
    list->newest = block->older == &list->first ? nullptr : block->older;
    (void)PoolFree(block);
  }
}

VOID run_handlers(handler_list* list) {
  while (exit_handler handler = take_newest(list)) handler();
}

}  // namespace

constinit image_end_function image_end = nullptr;

// Every way out writes out and closes what the program left open; what could
// not be written fails a run that had succeeded, as a failing main would.
VOID end_program(EFI_STATUS status) {
  if (close_all_at_exit() != 0 && status == EFI_SUCCESS) status = exit_status(ExitFailure);
  if (image_end != nullptr) image_end(status);
  __builtin_trap();
}

// The run of the atexit list, set by the first atexit: a program that
// registers nothing (pwd.efi) links none of the list's code. Both have
// external linkage, so that the compiler cannot see through the pointer and
// call the run directly.
constinit exit_handler registered_exit_run = nullptr;
VOID run_registered_exit_handlers();
VOID run_registered_exit_handlers() { run_handlers(&exit_handlers); }

int atexit(void (*handler)()) {
  registered_exit_run = run_registered_exit_handlers;
  return add_handler(&exit_handlers, handler);
}

int at_quick_exit(void (*handler)()) { return add_handler(&quick_exit_handlers, handler); }

EFI_STATUS exit_status(int status) {
  if (status == 0) return EFI_SUCCESS;
  return EfiErrorCode(static_cast<UINT32>(status));
}

VOID run_exit_handlers() {
  if (registered_exit_run != nullptr) registered_exit_run();
}

VOID run_quick_exit_handlers() { run_handlers(&quick_exit_handlers); }

void exit(int status) {
  run_exit_handlers();
  end_program(exit_status(status));
}

void _Exit(int status) { end_program(exit_status(status)); }

void quick_exit(int status) {
  run_quick_exit_handlers();
  end_program(exit_status(status));
}

VOID reset_exit_handlers_for_testing() {
  while (take_newest(&exit_handlers) != nullptr) {
  }
  while (take_newest(&quick_exit_handlers) != nullptr) {
  }
}

}  // namespace rt
