"""The demo's guided tour, run as scripts/demo runs it but without a terminal: it ends by itself
with status 0, and every step shows its result."""
import os
import subprocess
import tempfile
import unittest

import tarq_harness

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
TOUR = os.path.join(ROOT, "scripts", "tour.tarq")


class Tour(unittest.TestCase):
    def test_the_tour_runs_every_step_and_ends_without_a_terminal(self):
        status, out, err = tarq_harness.run("--loopback", "COM1", "--echo", "-i", TOUR)
        self.assertEqual(status, 0, out + err)
        lines = out.splitlines()
        results = [
            tarq_harness.port_list_text(["COM1"]),          # the port list
            '"COM1"',                                       # the operations port
            '"temperature", 21.5, 2',                       # text
            "{0, 0.5, 1}, {1.25, -0.5, 0.003}",             # a table of two waves
            "258",                                          # binary, high byte first
            "513",                                          # the same bytes read low byte first
            '"1234"',                                       # hex as text
            "4660",                                         # hex as a number
            '"hello instrument\\r"',                          # the terminal window's text
        ]
        position = 0
        for result in results:
            self.assertIn(result, lines[position:], f"{result} after line {position}:\n{out}")
            position = lines.index(result, position) + 1
        self.assertRegex(out, r"19200")                     # the settings dialog shows the new rate
        self.assertIn("      1 COM1 [checked]", lines)            # the menu: COM1 is the terminal port
        self.assertIn("quit to leave", lines[-1])
        self.assertNotIn("error", out)


@tarq_harness.skip_under_wine("scripts/demo runs the POSIX build")
class Demo(unittest.TestCase):
    def test_two_demos_leave_no_trace_for_a_plain_tarq(self):
        home = tempfile.TemporaryDirectory(prefix="tarq-demo-home-")
        self.addCleanup(home.cleanup)
        build = os.path.dirname(os.path.dirname(os.path.abspath(tarq_harness.TARQ)))
        environment = dict(os.environ, HOME=home.name, ZTK2_BUILD_DIR=build)
        environment.pop("ZTK2_DEVICES", None)
        for run in (1, 2):
            demo = subprocess.run([os.path.join(ROOT, "scripts", "demo")], stdin=subprocess.DEVNULL,
                                  capture_output=True, env=environment, timeout=120)
            self.assertEqual(demo.returncode, 0, demo.stderr.decode("latin-1"))
            self.assertIn(b'"COM1"', demo.stdout, f"run {run}: the tour chose COM1")
        self.assertEqual(os.listdir(home.name), [], "the demos wrote into HOME")
        # A plain tarq with that HOME: no operations port from the demo, the settings as new.
        plain = subprocess.run([tarq_harness.TARQ, "--loopback", "COM1", "-c", "ZTKOperationsPort2; print S_ZTK",
                                "-c", "ZTKOperationsPort2 COM1", "-c", "settings"],
                               input=b"", capture_output=True, env=environment, timeout=30)
        out = plain.stdout.decode("latin-1")
        self.assertEqual(out.splitlines()[0], '"None"', out)
        # The tour set 19200 baud and even parity; a fresh port has 9600 and none.
        self.assertRegex(out, r"combo +9600 v ")
        self.assertRegex(out, r"Parity:\n +\d+ +combo +None v ")


if __name__ == "__main__":
    unittest.main()
