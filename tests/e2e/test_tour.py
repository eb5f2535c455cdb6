"""The demo's guided tour, run as scripts/demo runs it but without a terminal: it ends by itself
with status 0, and every step shows its result."""
import os
import unittest

import tarq_harness

TOUR = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "tour.tarq")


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


if __name__ == "__main__":
    unittest.main()
