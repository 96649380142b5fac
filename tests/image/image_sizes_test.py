#!/usr/bin/env python3
"""make sizes shows the symbols as a reader writes them.

usage: image_sizes_test.py IMAGE-SIZES IMAGE-DIR

A table of what llvm-undname writes against what the listing must show, then
the listing of each built image: no decorated name among its largest symbols,
and the functions of rt with their parameters.
"""
import runpy
import subprocess
import sys
import types

tool, images = sys.argv[1], sys.argv[2]
# The tool has no .py suffix: its functions are taken by running it as a script
# that is not the main one.
sizes = types.SimpleNamespace(**runpy.run_path(tool))

# Each row: what llvm-undname gives, what the listing shows.
CASES = [
    ("int __cdecl rt::find_time_once(struct rt::tm *, int *, enum rt::seconds_mode)",
     "rt::find_time_once(tm*, int*, seconds_mode)"),
    # The 64-bit form: pointer widths and 64-bit integers.
    ("int __cdecl rt::open(char const * __ptr64, int, unsigned __int64 * __ptr64)",
     "rt::open(char const*, int, unsigned long long*)"),
    # A variable: its type goes, its name stays whole.
    ("struct rt::FILE *rt::spare_streams", "rt::spare_streams"),
    # llvm-undname names an anonymous namespace by its hash inside types.
    ("void __cdecl rt::`anonymous namespace'::EmitItem(struct 0xE59DE19C::`anonymous namespace'::"
     "FormatWriter &, struct 0xE59DE19C::FormatItem &)",
     "rt::(anonymous namespace)::EmitItem(FormatWriter&, FormatItem&)"),
    ("public: static int rt::Box<int>::x", "rt::Box<int>::x"),
    ("void __cdecl rt::tzset(void)", "rt::tzset()"),
]

failures = 0
for demangled, wanted in CASES:
    shown = sizes.readable(demangled)
    if shown != wanted:
        print(f"FAIL: '{demangled}' shown as '{shown}', expected '{wanted}'")
        failures += 1

for arch in ("ia32", "x64", "aa64"):
    listing = subprocess.run([tool, f"{images}/pwd-{arch}.map", "--symbols", "40"],
                             capture_output=True, text=True, check=True).stdout
    largest = listing.split("largest symbols", 1)[1].splitlines()[1:]
    names = [line.split(None, 3)[3] for line in largest if line.strip()]
    decorated = [name for name in names if name.startswith("?")]
    if decorated or not names:
        print(f"FAIL: {arch}: decorated names among the largest symbols: {decorated}")
        failures += 1
    if not any(name.startswith("rt::") and name.endswith(")") for name in names):
        print(f"FAIL: {arch}: no function of rt shown with its parameters among {names}")
        failures += 1
    print(f"{arch}: " + "; ".join(names[:5]))

if failures:
    sys.exit(1)
print("PASS")
