"""The settings dialog through tarq on pseudo-terminals, and the settings that outlive a session:
the preferences file (--prefs) and experiments (SaveExperiment, LoadExperiment)."""
import fcntl
import os
import re
import shutil
import struct
import subprocess
import tempfile
import termios
import unittest

import tarq_harness as tarq
from tarq_harness import skip_under_wine

TCGETS2 = 0x802C542A  # _IOR('T', 0x2A, struct termios2)
HEADER_SIZE = 594
BLOCK_SIZE = 856


def line_settings(fd):
    """(c_cflag, output rate) of the pty as the kernel holds them; termios2 shows every rate."""
    raw = fcntl.ioctl(fd, TCGETS2, bytes(44))
    iflag, oflag, cflag, lflag, line, cc, ispeed, ospeed = struct.unpack("<IIIIB19sII", raw)
    return cflag, ospeed


def answers(*lines):
    return "".join("answer dialog %s\n" % line for line in lines)


class SettingsDialog(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-settings-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.map = os.path.join(self.directory, "map")
        self.prefs = os.path.join(self.directory, "prefs")
        os.mkdir(self.map)
        self.slaves = {}
        for name in ("COM1", "COM2"):
            self.add_port(name)

    def add_port(self, name):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        os.symlink(os.ttyname(slave), os.path.join(self.map, name))
        self.slaves[name] = slave

    def tarq(self, script, prefs=None):
        status, out, err = tarq.run("--devices", self.map, "--prefs", prefs or self.prefs, stdin=script)
        self.assertEqual(err, "")
        return status, out

    def last_dialog(self, out):
        """The last dialog shown in full: its lines by item number."""
        start = out.rindex('dialog "ZTK2 Settings" at')
        lines = {}
        for line in out[start:].splitlines()[1:32]:
            match = re.match(r"^[ *]\s*(\d+)  (.*)$", line)
            lines[int(match.group(1))] = match.group(2)
        return lines

    def record(self):
        with open(os.path.join(self.prefs, "ztk2.prefs"), "rb") as file:
            return file.read()

    def block_field(self, record, index, offset, form="<h"):
        return struct.unpack_from(form, record, HEADER_SIZE + BLOCK_SIZE * index + offset)[0]

    def test_an_edit_survives_switching_ports_and_ok_puts_it_on_the_line(self):
        status, out = self.tarq(answers('choose 4 "COM2"', 'choose 14 "19200"', 'click 7', 'choose 4 "COM1"',
                                        'arrow 4 "COM2"', 'ok') + "settings\n")
        self.assertEqual(status, 0)
        back = out[out.index('dialog> arrow 4 "COM2"'):out.index("dialog> ok")]
        self.assertIn("   14  combo   19200 v", back)
        self.assertIn("    9  label   (Port will be opened when you click OK.)\n", back)
        # Windows tells only the library what a dialog ended with.
        self.assertIn('dialog "ZTK2 Settings" closed' + ("" if tarq.UNDER_WINE else " with 1"), out)
        cflag, rate = line_settings(self.slaves["COM2"])
        self.assertEqual(rate, 19200)
        self.assertTrue(cflag & termios.CSTOPB)

    def test_cancel_after_edits_changes_nothing(self):
        script = (answers("click 7", "ok") + "settings\n" +
                  answers('choose 14 "38400"', 'choose 22 "1"', "click 11", "click 12", 'type 24 "64"', "cancel") +
                  "settings\nsettings\n")
        status, out = self.tarq(script)
        self.assertEqual(status, 0)
        shown = self.last_dialog(out)
        self.assertTrue(shown[14].startswith("combo   9600 v"))
        self.assertTrue(shown[22].startswith("combo   2 v"))
        self.assertEqual(shown[11], "check   [ ] Use this port for terminal operations")
        self.assertEqual(shown[12], "check   [ ] Use this port for command line operations")
        self.assertEqual(shown[24], 'edit    "4096"')
        cflag, rate = line_settings(self.slaves["COM1"])
        self.assertEqual(rate, 9600)
        self.assertTrue(cflag & termios.CSTOPB)
        record = self.record()
        self.assertEqual(self.block_field(record, 0, 770), 5)
        self.assertEqual(self.block_field(record, 0, 774), 1)
        self.assertEqual(record[6:8] + record[262:264], bytes(4), "no port was chosen")

    def test_open_this_port_shows_its_note_and_ok_opens_the_port(self):
        status, out = self.tarq(answers("click 7", "ok") + "settings\nsettings\n")
        self.assertEqual(status, 0)
        self.assertIn("*   7  check   [x] Open this port\n    9  label   (Port will be opened when you click OK.)\n", out)
        shown = self.last_dialog(out)
        self.assertEqual(shown[5], "label   This port is currently open")
        self.assertEqual(shown[6], "label   This port is currently closed  (hidden)")
        self.assertEqual(shown[7], "check   [ ] Open this port  (hidden)")
        self.assertEqual(shown[8], "check   [ ] Close this port")

    @skip_under_wine("Wine does not refuse a second open of a port; this test on Linux and the unit test "
                     "SerialOpenTest.OpensByNameOrDevicePathExclusivelyAndMissingDevicesAreNotFound cover it")
    def test_two_ports_that_fail_to_open_give_an_alert_each(self):
        self.add_port("COM3")
        for name in ("COM1", "COM2"):
            holder = os.open(os.ttyname(self.slaves[name]), os.O_RDWR | os.O_NOCTTY)
            self.addCleanup(os.close, holder)
            fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        status, out = self.tarq(answers("click 7", 'choose 4 "COM2"', "click 7", 'choose 4 "COM3"', "click 7", "ok") +
                                "settings\nsettings\n")
        self.assertEqual(status, 0)
        alerts = re.findall(r"While opening (COM\d) port, the following error occurred: "
                            r"The port appears to be in use by another program\.", out)
        self.assertEqual(alerts, ["COM1", "COM2"])
        self.assertEqual(self.last_dialog(out)[5], "label   This port is currently open", "COM3 was opened")

    def test_typing_10_in_the_buffer_field_stores_32(self):
        status, out = self.tarq(answers('type 24 "10"', "ok") + "settings\nsettings\n")
        self.assertEqual(status, 0)
        self.assertEqual(self.last_dialog(out)[24], 'edit    "32"')
        self.assertEqual(self.block_field(self.record(), 0, 788, "<i"), 32)

    def test_settings_survive_a_restart_through_the_preferences_file(self):
        status, _ = self.tarq(answers('choose 14 "57600"', 'choose 26 "Even"', "click 12", "ok") + "settings\n")
        self.assertEqual(status, 0)
        self.assertEqual(len(self.record()), HEADER_SIZE + len(tarq.listed_ports(self.slaves)) * BLOCK_SIZE)
        status, out = self.tarq("settings\n")
        self.assertEqual(status, 0)
        shown = self.last_dialog(out)
        self.assertTrue(shown[14].startswith("combo   57600 v"))
        self.assertTrue(shown[26].startswith("combo   Even v"))
        self.assertEqual(shown[12], "check   [x] Use this port for command line operations")
        # Another preferences directory knows nothing of them.
        status, out = self.tarq("settings\n", prefs=os.path.join(self.directory, "other"))
        self.assertTrue(self.last_dialog(out)[14].startswith("combo   9600 v"))

    @skip_under_wine("Windows has no HOME: Tarq64.exe keeps them in %APPDATA%\\tarq (test_wine's "
                     "test_settings_survive_a_restart_in_appdata)")
    def test_without_prefs_they_live_under_home(self):
        home = os.path.join(self.directory, "home")
        environment = dict(os.environ, HOME=home)

        def run(script):
            # Straight to tarq: the harness gives every run a --prefs of its own.
            completed = subprocess.run([tarq.TARQ, "--devices", self.map], input=script.encode(), capture_output=True,
                                       env=environment, timeout=30)
            self.assertEqual((completed.returncode, completed.stderr), (0, b""))
            return completed.stdout.decode("latin-1")

        run(answers('choose 14 "57600"', "ok") + "settings\n")
        self.assertTrue(os.path.isfile(os.path.join(home, ".config", "tarq", "ztk2.prefs")))
        self.assertTrue(self.last_dialog(run("settings\n"))[14].startswith("combo   57600 v"))
        environment.pop("HOME")
        completed = subprocess.run([tarq.TARQ, "-c", "quit"], capture_output=True, env=environment, timeout=30)
        self.assertIn(b"HOME is not set; preferences are not kept", completed.stderr)

    def test_settings_travel_in_an_experiment_saved_and_loaded(self):
        experiment = os.path.join(self.directory, "run.exp")
        status, out = self.tarq(answers('choose 14 "1200"', "click 31", "ok") +
                                'settings\nSaveExperiment "%s"\n' % experiment)
        self.assertEqual(status, 0)
        size = HEADER_SIZE + len(tarq.listed_ports(self.slaves)) * BLOCK_SIZE  # a block per listed port
        self.assertIn("experiment saved with %d bytes of ZTK2 settings" % size, out)
        status, out = self.tarq('LoadExperiment "%s"\nsettings\n' % experiment,
                                prefs=os.path.join(self.directory, "elsewhere"))
        self.assertEqual(status, 0)
        self.assertIn("experiment loaded with %d bytes of ZTK2 settings" % size, out)
        shown = self.last_dialog(out)
        self.assertTrue(shown[14].startswith("combo   1200 v"))
        self.assertEqual(shown[31], "check   [x] Save setup with experiment")

    def test_without_the_save_box_an_experiment_carries_no_settings(self):
        experiment = os.path.join(self.directory, "plain.exp")
        status, out = self.tarq('SaveExperiment "%s"\nLoadExperiment "%s"\n' % (experiment, experiment))
        self.assertEqual(status, 0)
        self.assertIn("experiment saved without ZTK2 settings", out)
        self.assertIn("experiment loaded without ZTK2 settings", out)
        stranger = os.path.join(self.directory, "notes.txt")
        with open(stranger, "w") as file:
            file.write("tarq experiment 2\n")
        status, out = self.tarq('LoadExperiment "%s"\nLoadExperiment "%s"\n' % (stranger, self.map))
        self.assertEqual(status, 1)
        self.assertIn("error: %s is not a tarq experiment" % stranger, out)
        self.assertIn("error: cannot read %s: not a regular file" % self.map, out)

    @skip_under_wine("Wine's port list is fixed while the wineserver runs, so it is never empty; this test "
                     "on Linux covers it")
    def test_with_no_registered_port_the_settings_command_only_alerts(self):
        for name in ("COM1", "COM2"):
            os.unlink(os.path.join(self.map, name))
        status, out = self.tarq("settings\n")
        self.assertEqual(status, 0)
        self.assertIn("No Serial Ports Are Registered", out)
        self.assertIn("Then choose Reset Serial Ports from the ZTK2 submenu.", out)
        self.assertNotIn("dialog", out)


if __name__ == "__main__":
    unittest.main()
