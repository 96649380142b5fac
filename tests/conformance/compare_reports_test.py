"""The comparison's rules: what must agree, what may differ and how."""

import importlib.machinery
import importlib.util
import os
import time
import unittest

_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "compare-reports")
_loader = importlib.machinery.SourceFileLoader("compare_reports", _path)
_spec = importlib.util.spec_from_loader("compare_reports", _loader)
compare = importlib.util.module_from_spec(_spec)
_loader.exec_module(compare)

NOW = int(time.time())



def reference():
    return [
        "%current conformance: part=all shell=current",
        "%legacy conformance: part=all shell=legacy",
        "open f: fd=3 errno=0 size=10 ~physical=cluster",
        "%current open d: fd=-1 errno=13",
        "%legacy open d: fd=3 errno=0",
        "times: ~mtime=recent ~size=blocks",
    ]


def report(shell, fd_d="-1 errno=13", physical=2048, mtime=NOW, size=2048, fd="3"):
    return [
        f"conformance: part=all shell={shell}",
        f"open f: fd={fd} errno=0 size=10 ~physical={physical}",
        f"open d: fd={fd_d}",
        f"times: ~mtime={mtime} ~size={size}",
    ]


class Rules(unittest.TestCase):
    def problems(self, lines):
        return compare.compare_with_reference(reference(), lines)

    def test_each_generation_takes_its_own_lines(self):
        self.assertEqual(self.problems(report("current")), [])
        self.assertEqual(self.problems(report("legacy", fd_d="3 errno=0")), [])
        self.assertTrue(self.problems(report("legacy")), "the current line is not the legacy one")

    def test_a_plain_token_must_be_equal(self):
        self.assertTrue(self.problems(report("current", fd="4")))

    def test_marked_values_meet_their_rules(self):
        self.assertTrue(self.problems(report("current", physical=2047)), "not whole blocks")
        self.assertTrue(self.problems(report("current", physical=0)), "below the size")
        self.assertTrue(self.problems(report("current", mtime=NOW - 3 * 86400)), "not recent")
        self.assertEqual(self.problems(report("current", mtime=NOW + 5 * 3600)), [])
        self.assertTrue(self.problems(report("current", size=0)), "a directory has a cluster")

    def test_missing_and_extra_lines_and_no_generation(self):
        self.assertTrue(self.problems(report("current")[:-1]))
        self.assertTrue(self.problems(report("current") + ["more: x=1"]))
        self.assertTrue(self.problems(report("none")))

    def test_reports_of_one_generation_agree_with_each_other(self):
        first, second = report("current"), report("current", physical=4096)
        self.assertEqual(compare.compare_pair(first, second), [], "marked tokens met the rule")
        self.assertTrue(compare.compare_pair(first, report("current", fd="4")))


class FirmwareLines(unittest.TestCase):
    """Another firmware family's lines stand in for the line before them."""

    def setUp(self):
        self.saved = compare.FIRMWARE_DIFFERENCES
        compare.FIRMWARE_DIFFERENCES = {"u-boot": {"sizes": "why sizes", "times": "why times"}}

    def tearDown(self):
        compare.FIRMWARE_DIFFERENCES = self.saved

    REFERENCE = [
        "%current conformance: shell=current",
        "%legacy conformance: shell=legacy",
        "open f: size=10 ~physical=cluster",
        "%u-boot:sizes open f: size=10 ~physical=10",
        "%current open d: fd=-1",
        "%legacy open d: fd=3",
        "%u-boot:sizes,times open d: fd=3 ~mtime=-1",
        "set old: failed=EFI_INVALID_PARAMETER",
        "%u-boot:times",
        "end:",
    ]

    def problems(self, lines, firmware):
        return compare.compare_with_reference(self.REFERENCE, lines, firmware)

    def test_each_family_takes_its_own_lines(self):
        ovmf = ["conformance: shell=legacy", "open f: size=10 ~physical=2048", "open d: fd=3",
                "set old: failed=EFI_INVALID_PARAMETER", "end:"]
        u_boot = ["conformance: shell=legacy", "open f: size=10 ~physical=10",
                  "open d: fd=3 ~mtime=-1", "end:"]
        self.assertEqual(self.problems(ovmf, "ovmf"), [])
        self.assertEqual(self.problems(u_boot, "u-boot"), [])
        self.assertTrue(self.problems(ovmf, "u-boot"), "the other family's lines do not hold")
        self.assertTrue(self.problems(u_boot, "ovmf"))

    def test_a_line_stands_in_only_for_its_generation(self):
        current = ["conformance: shell=current", "open f: size=10 ~physical=10", "open d: fd=-1",
                   "end:"]
        self.assertEqual(self.problems(current, "u-boot"), [])

    def test_an_exact_marked_value_must_be_that_value(self):
        u_boot = ["conformance: shell=legacy", "open f: size=10 ~physical=2048",
                  "open d: fd=3 ~mtime=-1", "end:"]
        self.assertTrue(self.problems(u_boot, "u-boot"))

    def test_every_difference_is_stated_and_every_stated_one_named(self):
        self.assertEqual(compare.reference_problems(self.REFERENCE), [])
        self.assertTrue(compare.reference_problems(self.REFERENCE + ["%u-boot:unstated x: y=1"]))
        self.assertTrue(compare.reference_problems(self.REFERENCE + ["%edk:sizes x: y=1"]))
        self.assertTrue(compare.reference_problems(self.REFERENCE[:4]), "'times' named by none")

    def test_the_real_reference_states_its_differences(self):
        compare.FIRMWARE_DIFFERENCES = self.saved
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference.txt")
        self.assertEqual(compare.reference_problems(compare.read_lines(path)), [])


if __name__ == "__main__":
    unittest.main()
