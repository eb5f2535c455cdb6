"""What tarq tells a user who is stuck, on standard error, while standard output keeps exactly the
lines scripts read: nearest names, the baud table, the device map, the file behind a file alert,
the terminal losing its port; and what `help` says of the reads' waiting."""
import os
import shutil
import tempfile
import unittest

import tarq_harness as tarq

BAUD_RATES = ("300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000, 230400, 256000, "
              "460800 and 921600")


class Hints(unittest.TestCase):
    def check(self, arguments, out, err_parts, status=1):
        got_status, got_out, got_err = tarq.run(*arguments)
        self.assertEqual(got_out, out)
        for part in err_parts:
            self.assertIn(part, got_err)
        self.assertEqual(got_status, status)
        return got_err

    def test_each_stuck_user_gets_a_hint_and_the_output_stays_as_it_was(self):
        cases = [
            (["-c", "ZTKRaed2 v"], "error: unknown command ZTKRaed2\n",
             ["hint: did you mean ZTKRead2? help lists the commands and operations\n"]),
            (["-c", "Varaible v"], "error: unknown command Varaible\n", ["hint: did you mean Variable?"]),
            (["-c", "ZTKOpenPort2 /dev/ttyUSB0"], "error 2109: Unknown flag. ZTKOpenPort2 has no flag /dev.\n",
             ["hint: ports go by Windows names such as COM3: a link in the device map names a device "
              "(ln -s /dev/ttyUSB0 ~/.ztk2/devices/COM3), and `ports` shows the map\n"]),
            (["--loopback", "COM1", "-c", "ZTKOperationsPort2 COM1", "-c", "ZTK2 baud=1234"],
             "error 10002: Invalid baud rate\n", [f"hint: ZTK2 takes the rates {BAUD_RATES} (ZTK2 baud=9600)\n"]),
            (["-c", "help ZTKReed"], "error: no help for ZTKReed; type help for the list of commands and operations\n",
             ["hint: did you mean ZTKRead2, "]),
            (["--loopback", "COM1", "-c", "ZTKOperationsPort2 COM1", "-c", "ZTK2 bud=9600"],
             "error 2113: Unknown keyword. ZTK2 has no keyword bud.\n",
             ["hint: did you mean baud? help ZTK2 shows the template and an example\n"]),
            (["--loopback", "COM1", "-c", "ZTKOperationsPort2 COM1", "-c", "ZTK2 setDRT=1"],
             "error 2113: Unknown keyword. ZTK2 has no keyword setDRT.\n",
             ["hint: did you mean setDTR? help ZTK2 shows the template and an example\n"]),
            (["--loopback", "COM1", "-c", "ZTKOperationsPort2 COM1", "-c", "ZTK2 sendBreak=0"],
             "error 10055: A line pulse or break lasts from 1 to 60000 milliseconds.\n",
             ["hint: give the time in milliseconds, e.g. ZTK2 pulseDTR=100 or ZTK2 sendBreak=250\n"]),
            (["--loopback", "COM1", "-c", "ZTKOpenPort2 COM9"],
             "error 10037: Expected the name of an installed port (such as Printer, Modem, COM1, COM2).\n",
             ["hint: the ports here: %s (ports tells which device is which)\n" % ", ".join(tarq.listed_ports(["COM1"]))]),
        ]
        for arguments, out, err_parts in cases:
            with self.subTest(command=arguments[-1]):
                self.check(arguments, out, err_parts)

    def test_help_for_a_name_it_does_not_know_offers_the_names_that_begin_alike(self):
        err = self.check(["-c", "help ztkread"],
                         "error: no help for ztkread; type help for the list of commands and operations\n",
                         ["hint: did you mean ZTKRead2, "])
        for name in ("ZTKReadWave2", "ZTKReadBinary2", "ZTKReadHex2"):
            self.assertIn(name, err)
        self.assertNotIn("ZTKWrite2", err)

    def test_far_off_names_get_no_guess(self):
        self.check(["-c", "frobnicate"], "error: unknown command frobnicate\n",
                   ["hint: help lists the commands and operations\n"])

    def test_an_alert_about_a_chosen_file_names_the_file_and_the_reason(self):
        folder = tempfile.mkdtemp(prefix="tarq-hints-")
        self.addCleanup(shutil.rmtree, folder, True)
        plain = os.path.join(folder, "plain.txt")
        with open(plain, "w") as file:
            file.write("not a folder\n")
        # Windows has no "not a directory": a path that goes through a file is a path not found.
        through_a_file = "No such file or directory" if tarq.UNDER_WINE else "Not a directory"
        # The alert gives the system's own words (FormatMessage: Wine words them its own way), the
        # hint the C runtime's.
        path_not_found = "Path not found." if tarq.UNDER_WINE else "The system cannot find the path specified."
        file_not_found = "File not found." if tarq.UNDER_WINE else "The system cannot find the file specified."
        cases = [("Receive File...", os.path.join(plain, "capture.txt"), through_a_file, path_not_found),
                 ("Send File...", os.path.join(folder, "missing.txt"), "No such file or directory", file_not_found)]
        for item, path, reason, system_text in cases:
            with self.subTest(item=item):
                status, out, err = tarq.run("--loopback", "COM1", "-c", "ZTKTerminalPort2 COM1",
                                            "-c", f'answer file "{path}"', "-c", f'menu "ZTK2" "{item}"')
                # The file and the system's reason are in the alert itself, below its own text.
                self.assertIn(f"== ZTK2 Error ==\nError opening file\n\n{path}\n{system_text}\n", out,
                              "status %r, stderr %r" % (status, err))
                self.assertEqual(err, f"hint: {path}: {reason}\n")
                self.assertEqual(status, 0)

    def test_a_path_in_a_string_is_told_what_its_backslashes_became(self):
        path_forms = 'to write a path, double each backslash ("C:\\\\temp\\\\new%s.txt") or use / ("C:/temp/new%s.txt")'
        cases = [
            # Taken as written (a Tab and a line feed), and said once for the command.
            (r'String p = "C:\temp\new.txt"', 0, "",
             'note: "C:\\temp\\new.txt" holds "C:<TAB>emp<LF>ew.txt" (\\t a Tab, \\n a line feed); '
             + path_forms % ("", "") + "\n"),
            (r'ZTKOperationsPort2 COM1; ZTKWrite2 "C:\temp\new.txt"', 0, "",
             'note: "C:\\temp\\new.txt" holds "C:<TAB>emp<LF>ew.txt" (\\t a Tab, \\n a line feed); '
             + path_forms % ("", "") + "\n"),
            # An escape that ends a line, or one written as a byte, is meant as it is.
            (r'String p = "*IDN?\r\n"; String q = "\x1B[0m"; String r = "C:\\temp\\new.txt"', 0, "", ""),
            (r'String p = "C:\temp\new\data.txt"', 1, "error 2102: Malformed string: no closing quote or an unknown escape.\n",
             'hint: \\d in "C:\\temp\\new\\data.txt" is no escape (the escapes are \\r \\n \\t \\\\ \\" \\xHH); '
             + path_forms % ("\\\\data", "/data") + "\n"),
        ]
        for line, status, out, err in cases:
            with self.subTest(line=line):
                self.assertEqual(tarq.run("--loopback", "COM1", "-c", line), (status, out, err))

    def test_a_line_that_stops_at_an_error_says_how_many_commands_did_not_run(self):
        cases = [("Variable v = 1; ZTKRaed2 v; print v; print v", "2 commands"),
                 ("Variable v = 1; ZTKRaed2 v; print v", "1 command")]
        for line, skipped in cases:
            with self.subTest(line=line):
                status, out, err = tarq.run("-c", line)
                self.assertEqual((status, out), (1, "error: unknown command ZTKRaed2\n"))
                self.assertTrue(err.endswith(f"hint: {skipped} after it on the line did not run\n"), err)
        status, out, err = tarq.run("-c", "Variable v = 1; ZTKRaed2 v")
        self.assertNotIn("did not run", err)

    def test_a_data_operation_that_takes_the_terminals_port_shows_the_new_status_line(self):
        status, out, err = tarq.run("--loopback", "COM1", "-c", "ZTKTerminalPort2 COM1",
                                    "-c", "ZTKOperationsPort2 COM1", "-c", 'ZTKWrite2 "x"', "-c", 'ZTKWrite2 "y"')
        self.assertEqual((status, out), (0, ""))
        # Once, when the port changed hands; choosing the terminal's port itself is no news.
        self.assertEqual(err, "note: ZTK2 window: Terminal port: Off line.  Operations port: COM1 (open).\n")

    @tarq.skip_under_wine("the driver's overrun is shown by the fault command, which needs the POSIX stand-in")
    def test_bytes_the_driver_lost_are_told_once_where_the_user_looks(self):
        lost = ("Bytes received on COM1 were lost: its input overran while they waited to be read. Give the port "
                "a larger buffer (ZTK2 buffer=100000) or a handshake (ZTK2 in=1 or in=2).")
        timed_out = "error 134: Timed out while reading.\n"
        # A time-out without a loss, then one after the driver's overrun (CE_OVERRUN), then another.
        status, out, err = tarq.run("--loopback", "COM1", "-c", "Variable v; ZTKOperationsPort2 COM1",
                                    "-c", "ZTKRead2/O=0.1 v", "-c", "fault COM1 lineerror 2", "-c", "ZTKRead2/O=0.1 v",
                                    "-c", "ZTKRead2/O=0.1 v")
        self.assertEqual(out, timed_out + lost + "\n" + timed_out + timed_out)
        self.assertEqual(status, 1)
        # The terminal's status says it at its next look, half a second at most.
        status, out, err = tarq.run("--loopback", "COM1", "-c", "ZTKTerminalPort2 COM1", "-c", 'type "x"',
                                    "-c", "fault COM1 lineerror 1", "-c", "wait 1", "-c", "window status")
        self.assertEqual((status, out), (0, "Terminal port: COM1 (open).  Operations port: Off line.  " + lost + "\n"))

    def test_help_for_every_read_says_how_long_it_waits_without_a_time_out_or_with_0(self):
        for name in ("ZTKRead2", "ZTKReadWave2", "ZTKReadBinary2", "ZTKReadBinaryWave2", "ZTKReadHex2",
                     "ZTKReadHexWave2"):
            with self.subTest(name=name):
                status, out, err = tarq.run("-c", f"help {name}")
                self.assertEqual((status, err), (0, ""))
                # Help is wrapped to the screen, so the sentence may run over a line end.
                self.assertIn("Without /O, or with /O=0, it waits until the data comes, or until Ctrl+Break (Ctrl+C in "
                              "tarq).",
                              " ".join(out.split()))


if __name__ == "__main__":
    unittest.main()
