/* What a program changes that the shell also sees, and system: runs commands
   through the shell and prints their statuses, changes its directory and
   variables and prints what it and the commands then see. One line per step;
   check-shellstate compares them with what each shell must give, and reads
   what the shell shows after the program. Run as shellstate.efi in \EFI\Tools
   with sub\inner.txt beside it; "shellstate.efi exit7" ends with 7. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

static void run(const char *label, const char *line) {
  fflush(stdout);
  errno = 0;
  int status = system(line);
  if (status == -1) {
    printf("%s: -1 errno %d\n", label, errno);
  } else {
    printf("%s: exited %d status %d\n", label, WIFEXITED(status) ? 1 : 0, WEXITSTATUS(status));
  }
}

static void show_directory(void) {
  char buffer[128];
  printf("getcwd: %s\n", getcwd(buffer, sizeof buffer) ? buffer : "(failed)");
}

static void show_variable(const char *name) {
  const char *value = getenv(name);
  printf("getenv %s: %s\n", name, value ? value : "(null)");
}

int main(int argc, char **argv) {
  /* "current": the current shell, which runs programs and gives the program's
     directory and variables to the command. */
  const int current = argc > 1 && argv[1][0] == 'c';
  if (argc > 1 && argv[1][0] == 'e') return 7;
  printf("system(NULL): %s\n", system(NULL) ? "nonzero" : "0");
  run("echo", "echo hello from echo");
  run("missing", "no-such-command");
  if (current) {
    run("failing", "ls no-such-file");
    run("exit7", "shellstate.efi exit7");
  }
  show_directory();
  printf("chdir sub: %d\n", chdir("sub"));
  show_directory();
  FILE *file = fopen("inner.txt", "r");
  /* Not initialised from a string: that initialisation stops U-Boot on x86. */
  char line[64];
  line[0] = 0;
  if (!file || !fgets(line, sizeof line, file)) printf("relative open: failed\n");
  if (file) fclose(file);
  printf("relative open: %s", line);
  if (current) run("relative type", "type inner.txt");
  errno = 0;
  int result = chdir("missing");
  printf("chdir missing: %d errno %d\n", result, errno);
  printf("setenv: %d\n", setenv("PROGRAMVAR", "set-by-program", 1));
  printf("unsetenv: %d\n", unsetenv("SHELLSTATE"));
  show_variable("PROGRAMVAR");
  show_variable("SHELLSTATE");
  if (current) run("variables", "echo [%PROGRAMVAR%] [%SHELLSTATE%]");
  errno = 0;
  result = setenv("A=B", "x", 1);
  printf("setenv bad: %d errno %d\n", result, errno);
  return 0;
}
