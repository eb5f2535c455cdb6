"""A device unplugged and plugged back: the instrument's pty pair ends (as socat does when it stops)
and a new one is entered under the same link, as /dev/serial/by-id follows a USB adapter. tarq must
let go of the gone device at once, say so once, fail at once while it is gone, and use the new
device at the next exchange with the port's settings, without a close, a reset or a reselection;
in the terminal window as well. A port entered in the map while tarq runs is found by a rescan."""
import os
import re
import select
import shutil
import tempfile
import termios
import time
import unittest

import tarq_harness as tarq
from port_peers import one_port_session, PtyMap, Session, wait_for

ALERT_END = "answer: OK (the default; no answer was queued)"
# A failed device as the host reports it: 31 on POSIX; under Wine 21, or 109 from a pending read.
DEVICE_FAILED = re.compile(r"^error 100(021|031|109): Windows error \d+(\.|: .+)$")


def gone_words(device=None):
    """The notice for COM1, naming the device where the platform knows it."""
    return re.compile(r"^COM1( \(%s\))? went away: unplugged or switched off\?$"
                      % (re.escape(device) if device else ".+"))


class Unplugging(unittest.TestCase):
    def setUp(self):
        self.peer = one_port_session(self)

    def run_lines(self, *lines, timeout=10.0):
        return self.session.run(*lines, timeout=timeout)

    def start_line(self, line):
        self.session.process.stdin.write((line + "\n").encode("latin-1"))
        self.session.process.stdin.flush()

    def unplug(self):
        """The instrument's pair ends and its link goes, as when socat stops: the device is gone.
        Answers the device's path."""
        device = self.map.device("COM1")
        os.close(self.map.masters.pop("COM1"))
        os.close(self.map.slaves.pop("COM1"))
        os.unlink(os.path.join(self.map.directory, "COM1"))
        if tarq.UNDER_WINE:
            tarq.point_wine_port("COM1", None)
        return device

    def plug_back(self):
        """A new pair under the same link."""
        self.peer = self.map.add("COM1")

    def receive(self, count, timeout=2.0):
        data = b""
        end = time.monotonic() + tarq.patience(timeout)
        while len(data) < count and time.monotonic() < end:
            readable, _, _ = select.select([self.peer], [], [], 0.02)
            if readable:
                data += os.read(self.peer, count - len(data))
        return data

    def holds(self, pid, device):
        directory = "/proc/%d/fd" % pid
        held = []
        for fd in os.listdir(directory) if pid else []:
            try:
                held.append(os.readlink(os.path.join(directory, fd)))
            except OSError:
                continue  # closed meanwhile
        return device in held

    def assertLetGo(self, device):
        """tarq holds no descriptor of the gone device: a returning adapter gets its old name. (Under
        Wine the descriptors are the wineserver's to keep, not Tarq64.exe's.)"""
        if not tarq.UNDER_WINE:
            self.assertTrue(wait_for(lambda: not self.holds(self.session.process.pid, device), timeout=2), "tarq still holds %s" % device)


class OperationsPort(Unplugging):
    def setUp(self):
        super().setUp()
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1", "ZTK2 baud=19200, stopbits=1", 'ZTKWrite2 "a"'), [])
        self.assertEqual(self.receive(1), b"a")

    def assertSettingsApplied(self):
        attributes = termios.tcgetattr(self.map.slaves["COM1"])
        self.assertEqual(attributes[4], termios.B19200, "the new device runs at the port's rate")
        self.assertEqual(attributes[2] & termios.CSTOPB, 0, "and with its one stop bit")

    def test_the_first_exchange_after_the_plug_back_works(self):
        device = self.unplug()
        lines = self.run_lines('ZTKWrite2/O=2 "b"', "print V_ZTK")
        # Said once, naming the port and the device; the code is the one a failed device gives.
        self.assertEqual(len(lines), 3, lines)
        self.assertRegex(lines[0], gone_words(None if tarq.UNDER_WINE else device))
        self.assertRegex(lines[1], DEVICE_FAILED)
        self.assertEqual(lines[2], "0")
        self.assertLetGo(device)
        # While it is gone every use fails at once, with the same code and words.
        start = time.monotonic()
        again = self.run_lines('ZTKWrite2/O=5 "c"', "Variable n", "ZTKRead2/O=5 n")
        self.assertLess(time.monotonic() - start, 2.5, "a use of a gone device must not wait")
        self.assertEqual(len(again), 4, again)
        self.assertEqual(again[1], lines[1])
        self.assertEqual(again[3], lines[1])
        self.assertRegex(again[0], gone_words())
        self.plug_back()
        os.write(self.peer, b"42\r")
        self.assertEqual(self.run_lines('ZTKWrite2/O=2 "back\\r"', "ZTKRead2/O=2 n", "print n, V_ZTK",
                                        "ZTKOperationsPort2", "print S_ZTK"), ['42, 1', '"COM1"'])
        self.assertEqual(self.receive(5), b"back\r")
        if not tarq.UNDER_WINE:  # Wine's pty keeps no rate of its own to read back
            self.assertSettingsApplied()

    def test_a_read_under_way_ends_with_the_failure_and_the_next_read_works(self):
        self.start_line("String s1; ZTKRead2/O=10 s1")
        os.write(self.peer, b"part")
        time.sleep(0.3)
        start = time.monotonic()
        device = self.unplug()
        lines = self.run_lines("print s1")
        self.assertLess(time.monotonic() - start, 3, "the read ended at once")
        self.assertEqual(len(lines), 3, lines)
        self.assertRegex(lines[0], gone_words())
        self.assertRegex(lines[1], DEVICE_FAILED)
        self.assertEqual(lines[2], '"part"')
        self.assertLetGo(device)
        self.plug_back()
        os.write(self.peer, b"next\r")
        self.assertEqual(self.run_lines("ZTKRead2/O=2 s1", "print s1"), ['"next"'])

    def test_closing_a_port_that_waits_makes_it_an_ordinary_closed_port(self):
        self.unplug()
        self.assertEqual(len(self.run_lines('ZTKWrite2/O=1 "b"')), 2)
        self.assertEqual(self.run_lines("ZTKClosePort2 COM1"), [])
        # Now a missing device is just that: the open fails as any open of a missing device (Wine opens
        # a COM name whose device is missing, then fails its settings with error 1).
        missing = ("error 100001: Windows error 1: Invalid function." if tarq.UNDER_WINE else
                   "error 10041: The port can't be opened. This machine may not have the specified port "
                   "or may not be configured to use the port.")
        self.assertEqual(self.run_lines('ZTKWrite2/O=1 "c"'), [missing])


class TerminalPort(Unplugging):
    def setUp(self):
        super().setUp()
        self.assertEqual(self.run_lines("ZTKTerminalPort2 COM1", 'type "a"'), [])
        self.assertEqual(self.receive(1), b"a")

    def window_status(self):
        # A moment of idle time first: tarq sends idle messages only while its input is quiet, and
        # a caller that asks again every few milliseconds would leave the window none to look in.
        return self.run_lines("wait 0.05", "window status")[-1]

    def test_the_window_tells_the_loss_at_once_and_takes_the_device_back(self):
        device = self.unplug()
        # No key is typed: the window notices by itself.
        lines = self.run_lines("wait 0.5")
        self.assertEqual(len(lines), 4, lines)
        self.assertEqual(lines[0], "== ZTK2 Error ==")
        self.assertRegex(lines[1], gone_words(None if tarq.UNDER_WINE else device))
        self.assertEqual(lines[2:], ["[ OK ]", ALERT_END])
        self.assertEqual(self.window_status(),
                         "Terminal port: COM1 (waiting for its device).  Operations port: Off line.")
        self.assertLetGo(device)
        # Keys typed while it waits are not sent; the first says why, the rest say nothing.
        typed = self.run_lines('type "x"', 'type "y"', "wait 1.2")
        self.assertEqual(len(typed), 4, typed)
        self.assertTrue(typed[1].endswith("Typed keys are not sent until it is back."), typed)
        self.plug_back()
        self.assertTrue(wait_for(lambda: self.window_status().endswith("  COM1 is back."), timeout=3),
                        self.window_status())
        self.assertEqual(self.receive(1, timeout=0.2), b"", "no key typed while it waited went out")
        self.assertEqual(self.run_lines('type "k"'), [])
        self.assertEqual(self.receive(1), b"k")
        os.write(self.peer, b"OK from the instrument\r\n")
        self.assertEqual(self.run_lines('wait 5 until "OK from the instrument"'), [])
        self.assertIn("OK from the instrument", self.run_lines("window text")[0])
        self.assertEqual(self.window_status(), "Terminal port: COM1 (open).  Operations port: Off line.  COM1 is back.")

    def test_a_capture_stops_with_the_loss_and_keeps_what_came(self):
        directory = tempfile.mkdtemp(prefix="ztk2-e2e-unplug-")
        self.addCleanup(shutil.rmtree, directory, True)
        path = os.path.join(directory, "capture.bin")
        self.run_lines('answer file "%s"' % path, 'menu "ZTK2" "Receive File..."')
        os.write(self.peer, b"before the loss\r\n")
        self.assertTrue(wait_for(lambda: os.path.exists(path) and os.path.getsize(path) == 17), "captured")
        self.unplug()
        lines = self.run_lines("wait 0.5")
        self.assertEqual(lines[0], "== ZTK2 Error ==", lines)
        self.assertRegex(lines[1], r'^Receiving into "%s" has stopped: COM1( \(.+\))? went away: unplugged or '
                                   r"switched off\? The file holds the 17 bytes received before\.$" % re.escape(path))
        self.assertEqual(lines[2:], ["[ OK ]", ALERT_END])
        menu = [line.strip() for line in self.run_lines("menu")]
        self.assertIn("9 Receive File...", menu)
        with open(path, "rb") as file:
            self.assertEqual(file.read(), b"before the loss\r\n")


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
@tarq.skip_under_wine("the test finds the reopened device among tarq's descriptors, which under Wine are the "
                      "wineserver's; TerminalPort shows the same through Tarq64.exe with the type command")
class TerminalMode(Unplugging):
    """The same at the keyboard: tarq's terminal mode in tmux, read off its screen."""

    @staticmethod
    def tarq_started_with(argument):
        """The process id of the tarq whose command line holds `argument` (0 when none does)."""
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as file:
                    words = file.read().split(b"\0")
            except OSError:
                continue
            if argument.encode() in words and os.path.basename(words[0]) == b"tarq":
                return int(pid)
        return 0

    def test_an_unplug_is_told_in_lines_and_a_key_typed_after_the_return_gets_the_answer(self):
        from test_terminal import Tmux
        self.session.close()  # this test talks to tarq through tmux instead
        screen = Tmux("--devices", self.map.directory)
        self.addCleanup(screen.close)
        self.assertTrue(screen.wait_for_line("tarq>", timeout=15), screen.screen())
        # No answers queued: in terminal mode the alerts of the loss are lines, not questions.
        screen.type_line("ZTKTerminalPort2 COM1; terminal")
        self.assertTrue(wait_for(lambda: any(l.startswith("Ctrl+] leaves") for l in screen.screen())),
                        screen.screen())
        screen.keys("a", literal=True)
        self.assertEqual(self.receive(1), b"a")
        self.unplug()
        self.assertTrue(wait_for(lambda: any("went away" in l for l in screen.screen()), timeout=3), screen.screen())
        # Keys typed while it waits are not sent, and not counted as sent.
        screen.keys("xy", literal=True)
        self.assertTrue(wait_for(lambda: any("Typed keys are not sent" in l for l in screen.screen())),
                        screen.screen())
        self.plug_back()
        self.assertTrue(wait_for(lambda: any("COM1 is back" in l for l in screen.screen()), timeout=4), screen.screen())
        # Terminal mode shows no status area: the window has taken the device back once tarq holds it.
        device = self.map.device("COM1")
        self.assertTrue(wait_for(lambda: self.holds(self.tarq_started_with(self.map.directory), device), timeout=4), screen.screen())
        # No key answered anything in between: the next one reaches the device.
        screen.keys("k", literal=True)
        self.assertEqual(self.receive(1), b"k", screen.screen())
        os.write(self.peer, b"answer to k\r\n")
        self.assertTrue(wait_for(lambda: any("answer to k" in l for l in screen.screen())), screen.screen())
        screen.keys("C-t", "i")
        self.assertTrue(wait_for(lambda: any("Sent 2 bytes (2 keys)" in l for l in screen.screen())),
                        screen.screen())
        # Said once each, the loss and the keys typed while it lasted, and asked nothing.
        told = [line for line in screen.screen() if "went away" in line]
        self.assertEqual([("Typed keys are not sent" in line) for line in told], [False, True], screen.screen())
        self.assertNotIn("answer (", "\n".join(screen.screen()))


@tarq.skip_under_wine("Wine registers a COM port only when its wineserver starts: a port entered while Tarq64.exe "
                      "runs cannot appear there")
class PortAddedWhileRunning(unittest.TestCase):
    def test_a_rescan_makes_a_new_port_selectable_and_keeps_the_known_ones(self):
        pty_map = PtyMap()
        self.addCleanup(pty_map.close)
        pty_map.add("COM1")
        session = Session(pty_map.directory)
        self.addCleanup(session.close)
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTK2 baud=19200"), [])
        peer = pty_map.add("COM2")
        self.assertEqual(len(session.run("ZTKOperationsPort2 COM2")), 1, "not listed before the scan")
        self.assertEqual(session.run("ZTKGetPortList2/SCAN", "print S_ZTK", "ZTKOperationsPort2 COM2",
                                     "ZTKOperationsPort2", "print S_ZTK", 'ZTKWrite2 "new"'), ['"COM1;COM2;"', '"COM2"'])
        self.assertTrue(select.select([peer], [], [], 2)[0])
        self.assertEqual(os.read(peer, 3), b"new")
        self.assertEqual(termios.tcgetattr(pty_map.slaves["COM2"])[4], termios.B9600, "a new port has the defaults")
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", 'ZTKWrite2 "old"'), [])
        self.assertEqual(termios.tcgetattr(pty_map.slaves["COM1"])[4], termios.B19200, "COM1 kept its settings")


if __name__ == "__main__":
    unittest.main()
