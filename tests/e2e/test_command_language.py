"""The command language as a user types it: several names in one declaration, a line that stops
at its first failed command, paths read one way by every command that takes one, help wrapped to
the screen, and the device map a user names."""
import os
import shutil
import tempfile
import unittest

import tarq_harness as tarq


class Declarations(unittest.TestCase):
    def test_string_variable_and_make_take_several_names(self):
        status, out, err = tarq.run("-c", 'String a, b = "bee", c', "-c", "Variable x = 1, y, z = -2.5",
                                    "-c", "Make/N=3 idx, val = {1, 2, 3}", "-c", "print a, b, c, x, y, z, idx, val")
        self.assertEqual(status, 0, err)
        self.assertEqual(out.splitlines(), ['"", "bee", "", 1, 0, -2.5, {0, 0, 0}, {1, 2, 3}'])

    def test_a_wrong_value_anywhere_makes_none_of_the_names(self):
        status, out, _ = tarq.run("-c", 'String a, b = 5', "-c", "Make/N=2 u, w = {1, 2, 3}", "-c", "print a")
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines(), [
            "error 2107: The value has the wrong type.",
            "error 2108: The number of values does not match the number of points.",
            "error 2104: Unknown name.",
        ])

    def test_a_name_that_cannot_be_made_anywhere_makes_none_of_the_names(self):
        status, out, _ = tarq.run("-c", "Make/N=1 b, w", "-c", "Make/N=3 a, b", "-c", "Variable x, w",
                                  "-c", "Make/N=2 c, c", "-c", "String s, b", "-c", "print a", "-c", "print x",
                                  "-c", "print c", "-c", "print s", "-c", "Make/O/N=2 c, c", "-c", "print c")
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines(), [
            "error 2112: A wave of that name exists; Make/O replaces it.",
            "error 2105: The name belongs to another kind of object.",
            "error 2112: A wave of that name exists; Make/O replaces it.",
            "error 2105: The name belongs to another kind of object.",
            "error 2104: Unknown name.",
            "error 2104: Unknown name.",
            "error 2104: Unknown name.",
            "error 2104: Unknown name.",
            "{0, 0}",
        ])


class Lines(unittest.TestCase):
    def test_a_line_stops_at_its_first_failed_command_and_the_next_line_runs(self):
        status, out, _ = tarq.run(stdin='print 1; frobnicate; print 2\nprint 3\n')
        self.assertEqual(status, 1)
        self.assertEqual(out.splitlines(), ["1", "error: unknown command frobnicate", "3"])


class Paths(unittest.TestCase):
    def test_every_path_command_refuses_a_control_character_or_an_unknown_escape_with_how_to_write_it(self):
        how = "in a path write \\\\ for each backslash, or / instead"
        cases = [
            ('answer file "C:\\temp\\new.txt"', "control character"),
            ('SaveExperiment "C:\\temp\\run.tarq"', "control character"),
            ('LoadExperiment "C:\\users\\ada\\run.tarq"', "backslash that is no escape"),
            ('answer file "C:\\users\\ada\\x.txt"', "backslash that is no escape"),
        ]
        for command, reason in cases:
            with self.subTest(command=command):
                status, out, _ = tarq.run("-c", command)
                self.assertEqual(status, 1)
                self.assertIn(reason, out)
                self.assertIn(how, out)

    def test_a_path_written_with_doubled_backslashes_is_taken(self):
        status, out, _ = tarq.run("-c", 'answer file "C:\\\\temp\\\\new.txt"; edit insertfile')
        self.assertIn("answer: C:\\temp\\new.txt", out)


class Help(unittest.TestCase):
    def test_help_fits_80_columns_without_breaking_words(self):
        for topic in ("", "ZTKRead2", "ZTKWriteWave2", "terminal", "answer"):
            with self.subTest(topic=topic):
                _, out, _ = tarq.run("-c", ("help " + topic).strip())
                lines = out.splitlines()
                # The example's lines are commands to type as they stand.
                examples = [i for i, line in enumerate(lines) if line.startswith("Example")]
                lines = lines[:examples[0]] if examples else lines
                self.assertGreater(len(lines), 1)
                self.assertEqual([line for line in lines if len(line) > 80], [])


class DeviceMap(unittest.TestCase):
    @tarq.skip_under_wine("Windows has no device map: --devices is refused there (test_console covers it)")
    def test_a_devices_folder_that_does_not_exist_is_an_error(self):
        missing = os.path.join(tempfile.gettempdir(), "tarq-no-such-map-%d" % os.getpid())
        status, out, err = tarq.run("--devices", missing, "-c", "print 1")
        self.assertEqual(status, 1)
        self.assertEqual(out, "")
        self.assertIn("the device map %s is not a folder that exists (make it with mkdir -p %s)" % (missing, missing),
                      err)
        self.assertFalse(os.path.exists(missing))

    @tarq.skip_under_wine("Windows has no device map: ports come from the registry there")
    def test_ports_says_which_map_it_read(self):
        folder = tempfile.mkdtemp(prefix="tarq-map-")
        self.addCleanup(shutil.rmtree, folder, True)
        status, _, err = tarq.run("--devices", folder, "-c", "ports")
        self.assertEqual(status, 0)
        self.assertIn("note: ports from the device map %s\n" % folder, err)


if __name__ == "__main__":
    unittest.main()
