"""Tarq64.exe and ztk2.dll under Wine, on pseudo-terminals registered as COM ports. Run by
scripts/test-windows, which makes the prefix, the ports (WINE_TEST_PORTS: "COM5=/dev/pts/N ...")
and points TARQ at tests/windows/tarq-wine."""
import os
import re
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "src", "resources"))
import definitions  # noqa: E402
import tarq_harness as tarq  # noqa: E402

PROBE = "desktop_probe.dll"
ROOT = os.path.join(HERE, "..", "..")
BIN = os.path.join(os.environ.get("ZTK2_WINDOWS_BUILD_DIR", os.path.join(ROOT, "build-windows")), "bin")
HOST_TOO_OLD = "error 10018: This version of ZTK2 requires Tarq version 8.00 or later\n"


def ports():
    return dict(entry.split("=", 1) for entry in os.environ.get("WINE_TEST_PORTS", "").split())


def exports(path):
    """The names in a PE file's export table."""
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True, check=True).stdout
    table = dump.split("[Ordinal/Name Pointer] Table", 1)
    return re.findall(r"^\s*\[\s*\d+\] (\S+)$", table[1].split("\n\n", 1)[0], re.M) if len(table) > 1 else []


class Exports(unittest.TestCase):
    def test_zepmain_is_the_only_export_of_the_dll(self):
        self.assertEqual(exports(os.path.join(BIN, "ztk2.dll")), ["ZEPMain"])

    def test_tarq64_exports_the_host_routines_of_the_abi_header_and_the_def_file(self):
        with open(os.path.join(ROOT, "abi", "ztk2_abi.h")) as header:
            declared = re.findall(r"^TARQ_API .*?\b(\w+)\(", header.read(), re.M)
        with open(os.path.join(ROOT, "abi", "tarq64.def")) as definitions:
            listed = definitions.read().split("EXPORTS", 1)[1].split()
        self.assertEqual(len(declared), 20)
        self.assertEqual(sorted(listed), sorted(declared))
        self.assertEqual(sorted(exports(os.path.join(BIN, "Tarq64.exe"))), sorted(declared))


class Library(unittest.TestCase):
    def test_tarq64_loads_ztk2_and_lists_the_nineteen_operations_and_the_later_one(self):
        status, out, err = tarq.run("-c", "operations")
        self.assertEqual(status, 0, err)
        names = [line.split(" ", 1)[0].encode() for line in out.splitlines()]
        # The operation list resource names the nineteen; ZTKGetModemLines2 is registered after them.
        self.assertEqual(len(names), 20, out)
        self.assertEqual(sorted(names), sorted(definitions.OPERATIONS + [b"ZTKGetModemLines2"]))

    def test_a_host_older_than_8_is_refused_with_the_text_from_the_dll(self):
        status, out, _ = tarq.run("--host-version", "799", "-c", "operations")
        self.assertEqual((status, out), (1, HOST_TOO_OLD))

    def test_the_version_comes_from_tarq64s_resource_when_the_query_is_refused(self):
        status, out, err = tarq.run("--host-version", "file:8.0.4.0", "-c", "operations")
        self.assertEqual(status, 0, err)
        self.assertEqual(len(out.splitlines()), 20, out)
        # Another version would need another program file: refused, not pretended.
        status, out, err = tarq.run("--host-version", "file:7.9.0.0", "-c", "operations")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("fixed when the program is built", err)

    def test_a_missing_library_is_reported(self):
        status, out, err = tarq.run("--lib", "nothere.dll", "-c", "operations")
        self.assertEqual((status, out), (1, ""))
        self.assertIn("cannot load nothere.dll: Windows error 126", err)

    def test_the_device_map_options_are_refused(self):
        # Straight to Tarq64.exe: the harness plays these options with Wine's registered ports.
        for option in ("--loopback", "--devices"):
            with self.subTest(option=option):
                completed = subprocess.run([tarq.TARQ, option, "COM9", "-c", "operations"], capture_output=True,
                                           text=True, timeout=60)
                self.assertEqual(completed.returncode, 1)
                self.assertIn("on Windows the registry lists the COM ports", completed.stderr)


class Ports(unittest.TestCase):
    def test_the_registered_ptys_are_listed(self):
        status, out, err = tarq.run("-c", "ports")
        self.assertEqual(status, 0, err)
        listed = {line.split(" -> ")[0] for line in out.splitlines()}
        self.assertTrue(ports(), "no ports registered: run through scripts/test-windows")
        self.assertLessEqual(set(ports()), listed, out)

    def test_wines_device_list_has_no_names_for_its_ports(self):
        # On Windows each port would be followed by its name in the device list ("USB Serial Port
        # (COM5)"); Wine lists no Ports-class devices for the ports of its Ports key.
        status, out, err = tarq.run("-c", "ports")
        self.assertEqual(status, 0, err)
        lines = out.splitlines()
        self.assertTrue(lines)
        for line in lines:
            self.assertRegex(line, r"^COM\d+ -> \\Device\\Serial\d+$")


def windows_folder(variable):
    """The POSIX path of the folder a Windows environment variable names inside the prefix."""
    shown = subprocess.run(["wine", "cmd.exe", "/c", "echo %" + variable + "%"], capture_output=True, text=True,
                           timeout=60, check=True).stdout.strip()
    return subprocess.run(["winepath", "-u", shown], capture_output=True, text=True, timeout=60,
                          check=True).stdout.strip()


class Preferences(unittest.TestCase):
    """Without --prefs, Tarq64.exe keeps the preferences where Windows programs keep their users'
    settings: %APPDATA%\\tarq (straight to Tarq64.exe: the harness gives every run its own --prefs)."""

    def tarq(self, *commands):
        arguments = [tarq.TARQ]
        for command in commands:
            arguments += ["-c", command]
        completed = subprocess.run(arguments, capture_output=True, text=True, timeout=60)
        self.assertEqual(completed.stderr, "")
        self.assertEqual(completed.returncode, 0, completed.stdout)
        return completed.stdout

    def test_settings_survive_a_restart_in_appdata(self):
        directory = os.path.join(windows_folder("APPDATA"), "tarq")
        self.assertTrue(directory.endswith("/AppData/Roaming/tarq"), directory)
        shutil.rmtree(directory, True)
        self.addCleanup(shutil.rmtree, directory, True)
        self.tarq('answer dialog choose 14 "57600"', "answer dialog ok", "settings")
        self.assertTrue(os.path.isfile(os.path.join(directory, "ztk2.prefs")), os.listdir(os.path.dirname(directory)))
        out = self.tarq("answer dialog cancel", "settings")
        self.assertIn("   14  combo   57600 v", out)


class Desktop(unittest.TestCase):
    """The probe shows a Yes/No/Cancel box (default No) and a dialog with an edit field (10), a
    check box (11) and a combo box (12) when tarq ends."""

    def test_queued_answers_play_the_box_and_the_dialog(self):
        status, out, err = tarq.run("--lib", PROBE, "-c", "answer alert yes", "-c", 'answer dialog type 10 "hello"',
                                    "-c", "answer dialog click 11", "-c", 'answer dialog choose 12 "COM3"',
                                    "-c", "answer dialog ok")
        self.assertEqual(status, 0, err)
        self.assertIn("== Probe ==\nSave the changes?\n[ Yes ]  [ No ]  [ Cancel ]\nanswer: Yes\n"
                      "probe: alert answered 6\n", out)
        self.assertIn("dialog> type 10 \"hello\"\n*  10  edit    \"hello\"\n", out)
        self.assertIn("*  11  check   [x] Echo\n", out)
        self.assertIn("*  12  combo   COM3 v  [COM1|COM2|COM3]\n", out)
        self.assertTrue(out.endswith("dialog> ok\ndialog \"Probe Settings\" closed\n"
                                     "probe: dialog ended with 1 name=hello echo=1 port=COM3\n"), out)

    def test_nobody_there_takes_the_default_button_and_cancels_the_dialog(self):
        status, out, err = tarq.run("--lib", PROBE, "-c", "help", timeout=60)
        self.assertEqual(status, 0, err)
        self.assertIn("answer: No (the default; no answer was queued)\nprobe: alert answered 7\n", out)
        self.assertTrue(out.endswith("dialog: no answers left, cancelled\ndialog \"Probe Settings\" closed\n"
                                     "probe: dialog ended with 2 \n"), out)

    def test_a_refused_action_is_shown_at_the_next_question(self):
        status, out, err = tarq.run("--lib", PROBE, "-c", "answer alert cancel", "-c", "answer dialog click 13",
                                    "-c", 'answer dialog choose 12 "COM9"', "-c", "answer dialog cancel")
        self.assertEqual(status, 0, err)
        self.assertIn("probe: alert answered 2\n", out)
        self.assertIn("dialog: refused: item 13 is not a button\n", out)
        self.assertIn("dialog: refused: item 12 has no entry \"COM9\"\n", out)
        self.assertTrue(out.endswith("probe: dialog ended with 2 \n"), out)

    def test_alt_is_held_while_the_next_dialog_opens(self):
        status, out, err = tarq.run("--lib", PROBE, "-c", "answer dialog alt", "-c", "answer dialog ok")
        self.assertEqual(status, 0, err)
        self.assertTrue(out.endswith("probe: dialog ended with 1 name=old echo=0 port=COM1\n"
                                     "probe: Alt was down as the dialog opened\n"), out)


if __name__ == "__main__":
    unittest.main()
