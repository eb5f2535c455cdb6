"""The built library as the host sees it: one export, and undefined host routines."""
import os
import subprocess
import unittest

import tarq_harness as tarq

LIBRARY = os.path.join(os.path.dirname(tarq.TARQ), "libztk2.so")


def dynamic_symbols(*options):
    out = subprocess.run(["nm", "-D", *options, LIBRARY], capture_output=True, text=True, check=True).stdout
    return [line.split()[-1] for line in out.splitlines() if line.strip()]


@tarq.skip_under_wine("libztk2.so is the POSIX build's; tests/windows/test_wine.py's Exports checks ztk2.dll's "
                      "exports and Tarq64.exe's host routines, this test on Linux libztk2.so's")
class Exports(unittest.TestCase):
    def test_zepmain_is_the_only_export(self):
        self.assertEqual(dynamic_symbols("--defined-only"), ["ZEPMain"])

    def test_host_routines_are_left_for_the_host(self):
        undefined = dynamic_symbols("--undefined-only")
        for routine in ("TickCount", "GetTarqModule", "GetZEPModule", "NewPtr", "DisposePtr"):
            self.assertIn(routine, undefined)


if __name__ == "__main__":
    unittest.main()
