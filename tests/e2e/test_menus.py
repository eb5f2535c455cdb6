"""The ZTK2 menu through tarq's menu command: the tree ZTK2 prepares, the port submenus, the items
of the main menu, and a user's whole session with the menu on a loopback port."""
import fcntl
import os
import shutil
import tempfile
import time
import unittest

import tarq_harness as tarq
from tarq_harness import skip_under_wine

IN_USE = "While trying to open the COM1 port: The port appears to be in use by another program."
OFF_LINE = "Terminal port: Off line.  Operations port: Off line."



def wait_for(condition, timeout=5.0):
    end = time.monotonic() + tarq.patience(timeout)
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.01)
    return condition()


def port_items(names, checked):
    """The lines of a port submenu when a test enters `names` in its map: the listed ports, a
    separator and Off Line, with the item `checked` checked."""
    texts = tarq.listed_ports(names) + ["-", "Off Line"]
    return ["      %d %s%s" % (i + 1, text, " [checked]" if text == checked else "") for i, text in enumerate(texts)]


def item(out, number, depth=1):
    """The text of the first item NUMBER at that depth in OUT (flags included): at depth 2, the
    Terminal Port submenu's."""
    prefix = " " * (depth * 4 - 2) + "%d " % number
    found = [line[len(prefix):] for line in out.splitlines() if line.startswith(prefix)]
    return found[0] if found else None


class MenuTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-menus-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.map = os.path.join(self.directory, "map")
        self.prefs = os.path.join(self.directory, "prefs")
        os.mkdir(self.map)
        self.slaves = {}

    def add_port(self, name):
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        os.symlink(os.ttyname(slave), os.path.join(self.map, name))
        self.slaves[name] = slave

    def tarq(self, *commands):
        arguments = ["--devices", self.map, "--prefs", self.prefs]
        for command in commands:
            arguments += ["-c", command]
        status, out, err = tarq.run(*arguments)
        self.assertEqual(err, "")
        return status, out

    def test_the_tree_shows_the_ports_and_what_the_terminal_port_enables(self):
        self.add_port("COM1")
        self.add_port("COM2")
        status, out = self.tarq("menu", 'menu "terminal port" "com2"', "menu")
        self.assertEqual(status, 0, out)
        first, second = out.split("ZTK2\n")[1:]
        off_line = port_items(["COM1", "COM2"], "Off Line")
        self.assertEqual(first.splitlines()[4:6 + len(off_line)],
                         ["  5 Terminal Port", *off_line, "  6 Save File... [disabled]"])
        self.assertEqual(item(first, 8), "Send File... [disabled]")
        self.assertEqual(item(first, 10), "Send ZTK2 Text [disabled]")
        lines = second.splitlines()
        on_com2 = port_items(["COM1", "COM2"], "COM2")
        self.assertEqual(lines[5:5 + len(on_com2)], on_com2)
        self.assertEqual([item(second, n) for n in (8, 9, 10)], ["Send File...", "Receive File...", "Send ZTK2 Text"])
        self.assertIn(off_line[-1], lines[5 + len(on_com2):], "the operations port stays off line")

    def test_send_text_names_the_selection(self):
        self.add_port("COM1")
        status, out = self.tarq('type "abc"', 'window select all', 'menu "Terminal Port" "COM1"', "menu",
                                "window select none", "menu")
        self.assertEqual(status, 0, out)
        first, second = out.split("ZTK2\n")[1:]
        self.assertEqual(item(first, 10), "Send Selected Text")
        self.assertEqual(item(second, 10), "Send ZTK2 Text")

    def test_off_line_selects_none_and_opens_nothing(self):
        self.add_port("COM1")
        status, out = self.tarq('menu "Operations Port" "Off Line"', 'menu "Terminal Port" "Off Line"',
                                "window status", "menu")
        self.assertEqual(status, 0, out)
        self.assertIn(OFF_LINE, out)
        self.assertNotIn("(open)", out)
        self.assertEqual(out.count("Off Line [checked]"), 2)

    @skip_under_wine("Wine does not refuse a second open of a port; this test on Linux and the unit test "
                     "SerialOpenTest.OpensByNameOrDevicePathExclusivelyAndMissingDevicesAreNotFound cover it")
    def test_a_port_another_program_holds_is_alerted_and_left_off_line(self):
        self.add_port("COM1")
        holder = os.open(os.path.join(self.map, "COM1"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, holder)
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        status, out = self.tarq('menu "Terminal Port" "COM1"', "window status", "menu")
        self.assertEqual(status, 0, out)
        self.assertIn("== ZTK2 Error ==\n" + IN_USE + "\n", out)
        self.assertIn(OFF_LINE, out)
        self.assertEqual(item(out, 3, depth=2), "Off Line [checked]")
        self.assertEqual(item(out, 1, depth=2), "COM1")

    @skip_under_wine("Wine's port list is fixed while the wineserver runs, so it is never empty; this test "
                     "on Linux covers it")
    def test_with_no_registered_port_settings_only_alerts(self):
        status, out = self.tarq('menu "ZTK2" "ZTK2 Settings..."')
        self.assertEqual(status, 0, out)
        self.assertIn("== No Serial Ports Are Registered ==\nNo serial ports are registered with ZTK2. \n\n"
                      "Connect a serial port adapter. Then choose Reset Serial Ports from the ZTK2 submenu.\n", out)
        self.assertNotIn("dialog", out)

    def baud_shown(self, out):
        """The baud rate the last settings dialog showed for its port."""
        lines = [line for line in out.splitlines() if line.startswith("   14  combo   ")]
        return lines[-1].split()[2]

    def test_reset_changes_nothing_when_cancelled_and_everything_when_confirmed(self):
        self.add_port("COM1")
        look = ("answer dialog cancel", 'menu "ZTK2" "ZTK2 Settings..."')
        faster = ('answer dialog choose 14 "19200"', "answer dialog ok", 'menu "ZTK2" "ZTK2 Settings..."')
        status, out = self.tarq('menu "Terminal Port" "COM1"', *faster,
                                "answer alert cancel", 'menu "ZTK2" "Reset Serial Ports..."', "window status", *look)
        self.assertEqual(status, 0, out)
        self.assertIn("answer: Cancel", out)
        self.assertIn("Terminal port: COM1 (open)", out)
        self.assertEqual(self.baud_shown(out), "19200")

        status, out = self.tarq('menu "Terminal Port" "COM1"', *faster, "menu",
                                'menu "ZTK2" "Reset Serial Ports..."', "window status", "menu", *look)
        self.assertEqual(status, 0, out)
        self.assertIn("answer: OK", out)
        self.assertIn(OFF_LINE, out)
        before, after = out.split("ZTK2\n")[1:3]
        self.assertEqual(item(before, 1, depth=2), "COM1 [checked]")
        self.assertEqual(item(after, 1, depth=2), "COM1")
        self.assertEqual(self.baud_shown(out), "9600")

    def test_help_lists_the_operations(self):
        status, out = self.tarq('menu "ZTK2" "ZTK2 Help"')
        self.assertEqual(status, 0, out)
        self.assertTrue(out.startswith("Help: ZTK2 - Serial Port Support\n"), out)
        self.assertIn("\n  ZTKGetPortList2 /SCAN\n", out)

    def test_wrong_use_fails_with_a_reason(self):
        self.add_port("COM1")
        for command, reason in (('menu "ZTK2"', "error: usage: menu [\"MENU\" \"ITEM\"]"),
                                ('menu "Tools" "COM1"', 'error: no menu "Tools"'),
                                ('menu "ZTK2" "COM9"', 'error: menu "ZTK2" has no item "COM9"'),
                                ('menu "ZTK2" "Send File..."', 'error: "Send File..." is disabled'),
                                ('menu "ZTK2" "-"', "error: a separator cannot be chosen"),
                                ('menu "ZTK2" "Terminal Port"', 'error: "Terminal Port" opens a submenu')):
            with self.subTest(command=command):
                status, out = self.tarq(command)
                self.assertEqual(status, 1)
                self.assertTrue(out.startswith(reason), out)

    def test_a_refused_menu_item_drops_the_answers_queued_for_it(self):
        self.add_port("COM1")
        precious = os.path.join(self.directory, "precious.txt")
        with open(precious, "w") as file:
            file.write("keep me")
        arguments = ["--devices", self.map, "--prefs", self.prefs]
        for command in ('answer file "%s"' % precious, "answer alert OK", 'menu "ZTK2" "Receive File..."',
                        'menu "Terminal Port" "COM1"', 'menu "ZTK2" "Receive File..."'):
            arguments += ["-c", command]
        status, out, err = tarq.run(*arguments)
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith('error: "Receive File..." is disabled\n'), out)
        self.assertIn("answer: cancel (no answer was queued)", out, "the next dialog found no answer")
        self.assertEqual(err, "hint: 2 queued answers were dropped with the failed command; "
                              "queue them again for the next try\n")
        with open(precious) as file:
            self.assertEqual(file.read(), "keep me")


class TransferMenuTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-journey-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.prefs = os.path.join(self.directory, "prefs")

    def tarq(self, *commands):
        arguments = ["--loopback", "COM1", "--prefs", self.prefs]
        for command in commands:
            arguments += ["-c", command]
        status, out, err = tarq.run(*arguments)
        self.assertEqual(err, "")
        self.assertEqual(status, 0, out)
        return out

    def test_while_a_file_is_received_only_its_stop_item_is_enabled(self):
        capture = os.path.join(self.directory, "capture.txt")
        out = self.tarq('menu "Terminal Port" "COM1"', 'answer file "%s"' % capture,
                        'menu "ZTK2" "Receive File..."', "menu", 'menu "ZTK2" "Stop Receiving File"', "menu")
        during, after = out.split("ZTK2\n")[1:]
        self.assertEqual([item(during, n) for n in (8, 9, 10)],
                         ["Send File... [disabled]", "Stop Receiving File", "Send ZTK2 Text [disabled]"])
        self.assertEqual([item(after, n) for n in (8, 9, 10)], ["Send File...", "Receive File...", "Send ZTK2 Text"])

    def test_a_whole_session_with_the_menu(self):
        """Choose the terminal port, type, send a file, capture into a file and stop, change the
        baud rate; a new session finds the port and the rate again."""
        devices = os.path.join(self.directory, "map")
        os.mkdir(devices)
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        os.symlink(os.ttyname(slave), os.path.join(devices, "COM1"))
        os.set_blocking(master, False)
        sent = os.path.join(self.directory, "sent.txt")
        capture = os.path.join(self.directory, "capture.txt")
        with open(sent, "wb") as file:
            file.write(b"from a file\r")

        session = tarq.start("--devices", devices, "--prefs", self.prefs)
        self.addCleanup(session.kill)

        def command(line):
            session.stdin.write((line + "\n").encode())
            session.stdin.flush()

        def peer_reads(count):
            got = b""
            end = time.monotonic() + tarq.patience(5)
            while len(got) < count and time.monotonic() < end:
                try:
                    got += os.read(master, count - len(got))
                except BlockingIOError:
                    time.sleep(0.01)
            return got

        def captured(expected):
            def complete():
                with open(capture, "rb") as file:
                    return file.read() == expected
            return wait_for(complete)

        command('menu "Terminal Port" "COM1"')
        command('type "typed\\r"')
        self.assertEqual(peer_reads(6), b"typed\r")
        command('answer file "%s"' % sent)
        command('menu "ZTK2" "Send File..."')
        self.assertEqual(peer_reads(12), b"from a file\r")
        command("wait 0.2")  # the send ends at an idle message after its last write
        command('answer file "%s"' % capture)
        command('menu "ZTK2" "Receive File..."')
        self.assertTrue(wait_for(lambda: os.path.exists(capture)), "the capture has begun")
        os.write(master, b"kept\r")
        command("wait 0.2")
        command('menu "ZTK2" "Stop Receiving File"')
        self.assertTrue(captured(b"kept\r"), "the capture is complete once stopped")
        for answer in ('choose 14 "19200"', "ok"):
            command("answer dialog " + answer)
        command('menu "ZTK2" "ZTK2 Settings..."')
        command("quit")
        out, err = session.communicate(timeout=tarq.patience(30))
        self.assertEqual(err, b"")
        self.assertNotIn(b"error", out)

        status, out, err = tarq.run("--devices", devices, "--prefs", self.prefs, "-c", "menu",
                                    "-c", "answer dialog cancel", "-c", 'menu "ZTK2" "ZTK2 Settings..."')
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(item(out, 1, depth=2), "COM1 [checked]")
        self.assertIn("   14  combo   19200 v", out)


if __name__ == "__main__":
    unittest.main()
