#!/usr/bin/env python3
"""The image checker finds each fault that firmware would trip over.

usage: check_image_test.py CHECK-IMAGE IMAGE-DIR

Each case takes a built image, spoils one property in a copy, and expects
check-image to fail with the line that names it; the images as built pass.
"""
import os
import struct
import subprocess
import sys
import tempfile

checker, images = sys.argv[1], sys.argv[2]


def headers(data):
    """Offsets of the fields the cases spoil."""
    new_header = struct.unpack_from("<I", data, 0x3C)[0]
    optional = new_header + 24
    optional_size = struct.unpack_from("<H", data, new_header + 20)[0]
    pe32 = struct.unpack_from("<H", data, optional)[0] == 0x010B
    directories = optional + (96 if pe32 else 112)
    return {
        "section_count": new_header + 6,
        "characteristics": new_header + 22,
        "subsystem": optional + 68,
        "section_alignment": optional + 32,
        "directories": directories,
        "sections": optional + optional_size,
    }


def read_rva(data, rva):
    """The file offset of rva."""
    fields = headers(data)
    count = struct.unpack_from("<H", data, fields["section_count"])[0]
    for index in range(count):
        at = fields["sections"] + 40 * index
        size, address, _, raw_at = struct.unpack_from("<IIII", data, at + 8)
        if address <= rva < address + size:
            return raw_at + rva - address
    raise ValueError(f"rva {rva:#x} in no section")


def set_field(layout, field, *values, extra=0):
    def spoil(data):
        struct.pack_into(layout, data, headers(data)[field] + extra, *values)
    return spoil


def set_flag(layout, field, flag, on, extra=0):
    def spoil(data):
        at = headers(data)[field] + extra
        old = struct.unpack_from(layout, data, at)[0]
        struct.pack_into(layout, data, at, old | flag if on else old & ~flag)
    return spoil


def relocation_table(data):
    rva, size = struct.unpack_from("<II", data, headers(data)["directories"] + 8 * 5)
    return read_rva(data, rva), size


def first_relocation_type(kind):
    def spoil(data):
        table, _ = relocation_table(data)
        entry_at = table + 8
        entry = struct.unpack_from("<H", data, entry_at)[0]
        struct.pack_into("<H", data, entry_at, (kind << 12) | (entry & 0x0FFF))
    return spoil


def first_block(page=None, size=None):
    def spoil(data):
        table, _ = relocation_table(data)
        if page is not None:
            struct.pack_into("<I", data, table, page)
        if size is not None:
            struct.pack_into("<I", data, table + 4, size)
    return spoil


def truncate(data):
    del data[100:]


# Each row: the image's architecture, what is spoiled, how, the arch it is
# checked as, and what check-image must say.
CASES = [
    ("x64", "nothing", None, "x64", None),
    ("ia32", "nothing", None, "ia32", None),
    ("aa64", "nothing", None, "aa64", None),
    ("x64", "the machine", None, "aa64", "machine 0x8664, not AArch64's 0xaa64"),
    ("ia32", "the width", None, "x64", "optional header magic 0x10b, not 0x20b"),
    ("x64", "the subsystem", set_field("<H", "subsystem", 3), "x64", "subsystem 3, not an EFI application"),
    ("ia32", "the executable mark", set_flag("<H", "characteristics", 0x0002, False), "ia32",
     "not marked as an executable image"),
    ("x64", "the relocations' mark", set_flag("<H", "characteristics", 0x0001, True), "x64",
     "marked as having its relocations stripped"),
    ("ia32", "an import directory", set_field("<II", "directories", 0x1000, 0x28, extra=8 * 1), "ia32",
     "import directory present"),
    ("x64", "a delay-import directory", set_field("<II", "directories", 0x1000, 0x40, extra=8 * 13), "x64",
     "delay-import directory present"),
    ("ia32", "the relocation table", set_field("<II", "directories", 0, 0, extra=8 * 5), "ia32",
     "no base relocations"),
    ("x64", "a relocation's width", first_relocation_type(3), "x64",
     "relocation of type 3 (the first at"),
    ("ia32", "a relocation's place", first_block(page=0x7FFFF000), "ia32",
     "reaching past the image"),
    ("x64", "a relocation block", first_block(size=4), "x64", "has size 0x4"),
    ("aa64", "the section alignment", set_field("<I", "section_alignment", 0x200), "aa64",
     "section alignment 0x200, not 4 KiB"),
    ("ia32", "the code's protection", set_flag("<I", "sections", 0x80000000, True, extra=36), "ia32",
     "is both writable and executable"),
    ("x64", "the file's length", truncate, "x64", "not a PE image"),
]

failures = 0
with tempfile.TemporaryDirectory() as work:
    for image_arch, spoiled, spoil, checked_as, expected in CASES:
        with open(os.path.join(images, f"pwd-{image_arch}.efi"), "rb") as file:
            data = bytearray(file.read())
        if spoil:
            spoil(data)
        path = os.path.join(work, "image.efi")
        with open(path, "wb") as file:
            file.write(data)
        run = subprocess.run([checker, "--arch", checked_as, path], capture_output=True, text=True)
        said = run.stderr.strip()
        case = f"pwd-{image_arch}.efi with {spoiled} spoiled, checked as {checked_as}"
        if expected is None:
            ok = run.returncode == 0 and not said
        else:
            ok = run.returncode == 1 and expected in said
        print(("ok   " if ok else "FAIL ") + case + (f": {said}" if said else ""))
        failures += not ok
sys.exit(1 if failures else 0)
