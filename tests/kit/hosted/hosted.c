/* A C17 program on the kit's C library, for the tests on the firmware: its
   arguments are the steps it takes. */
#include <assert.h>
#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <stdlib.h>

#include "say.h"

static int counted;

static void count(void) { ++counted; }
static void first_registered(void) {
  say("atexit first registered, after ");
  say_number(counted);
  say(" others\n");
}
static void last_registered(void) { say("atexit last registered\n"); }
static void quick(void) { say("at_quick_exit\n"); }

/* 36 handlers, more than the 32 that ISO C promises. */
static void register_handlers(void) {
  if (atexit(first_registered) != 0) say("atexit refused\n");
  for (int index = 0; index < 34; ++index) {
    if (atexit(count) != 0) say("atexit refused\n");
  }
  if (atexit(last_registered) != 0) say("atexit refused\n");
  if (at_quick_exit(quick) != 0) say("at_quick_exit refused\n");
}

static int same(const char *a, const char *b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

static int number(const char *text) {
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  return value;
}

static volatile sig_atomic_t caught;

static void on_signal(int signal_number) {
  caught = signal_number;
  say("handled ");
  say_number(signal_number);
  say("\n");
}

static void show_arguments(int argc, char *argv[]) {
  say("argc ");
  say_number(argc);
  say("\n");
  for (int index = 1; index < argc; ++index) {
    say("argv ");
    say_hex_bytes(argv[index]);
    say("\n");
  }
  say(argv[argc] == NULL ? "argv[argc] null\n" : "argv[argc] not null\n");
}

static void show_signals(void) {
  if (signal(SIGTERM, on_signal) != SIG_DFL) say("SIGTERM had a handler\n");
  if (raise(SIGTERM) == 0 && raise(SIGTERM) == 0 && caught == SIGTERM) say("raised twice\n");
  if (signal(SIGTERM, SIG_IGN) == on_signal && raise(SIGTERM) == 0) say("ignored\n");
  if (signal(99, on_signal) == SIG_ERR && errno == EINVAL) say("signal 99 refused\n");
}

static void show_variable(const char *name) {
  const char *value = getenv(name);
  say(name);
  if (value == NULL) {
    say(" unset\n");
    return;
  }
  say(" ");
  say_hex_bytes(value);
  say("\n");
}

/* Under C.UTF-8: text written in pieces that cut a character, a character
   the console cannot show, a file of a non-ASCII name written and read back,
   and a name that is no UTF-8. */
static void show_utf8(void) {
  static const char name[] = "\xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1.txt";
  if (setlocale(LC_ALL, "C.UTF-8") == NULL) say("no C.UTF-8\n");
  say("caf\xc3");
  say("\xa9 \xce\xa9 \xe2\x82");
  say("\xac \xf0\x9f\x98\x80\n");
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, "\xc3\xa9", 2) != 2 || close(fd) != 0) say("no file of that name made\n");
  char kept[8] = {0};
  fd = open(name, O_RDONLY);
  if (fd < 0 || read(fd, kept, sizeof kept - 1) != 2 || close(fd) != 0) say("no file of that name read\n");
  say(name);
  say(" holds ");
  say_hex_bytes(kept);
  say("\n");
  if (open("bad\xff", O_RDONLY) == -1 && errno == EINVAL) say("a name of no UTF-8 refused\n");
  (void)setlocale(LC_ALL, "C");
}

/* Each argument a step, in order; a step's value is the argument after it. */
int main(int argc, char *argv[]) {
  register_handlers();
  for (int index = 1; index < argc; ++index) {
    const char *step = argv[index];
    const char *next = index + 1 < argc ? argv[index + 1] : "";
    if (same(step, "args")) show_arguments(argc, argv);
    if (same(step, "signals")) show_signals();
    if (same(step, "getenv")) show_variable(next);
    if (same(step, "utf8")) show_utf8();
    if (same(step, "exit")) exit(number(next));
    if (same(step, "_Exit")) _Exit(number(next));
    if (same(step, "quick_exit")) quick_exit(number(next));
    if (same(step, "return")) return number(next);
    if (same(step, "abort")) {
      (void)signal(SIGABRT, on_signal);
      abort();
    }
    if (same(step, "assert")) {
      assert(argc < 0);
    }
  }
  say("main returns\n");
  return 0;
}
