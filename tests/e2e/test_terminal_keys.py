"""Terminal mode as a user works in it, in tmux against a pseudo-terminal whose far end the test
plays: Ctrl+C reaches the instrument, the command keys (Ctrl+T and a letter) do what they say, an
alert leaves the keys raw, the banner tells whether keys reach a port."""
import fcntl
import grp
import os
import pathlib
import shutil
import subprocess
import tempfile
import termios
import time
import unittest

import tarq_harness as tarq
from port_peers import PtyMap
from test_terminal import Tmux, lines_after, needs_tmux, wait_for

PROMPT = "tarq>"

# Every key as tmux types it and the bytes the far end gets, as tio sends them. On Linux tarq
# passes on the terminal's sequence as it came (tmux types xterm's, Home and End as ESC [ 1 ~ and
# ESC [ 4 ~). Tarq64.exe reads the console's key events and sends xterm's sequence for each (Home
# and End as ESC [ H, ESC [ F, as Windows Terminal does). Wine's console, which makes the key
# events of what the terminal types, knows Home and End only by ESC [ H and ESC [ F, and makes
# no key of a lone Esc.
KEYS = [
    # tmux key, bytes on Linux, under Wine: None (as on Linux), or (what is typed, the bytes), or
    # why Wine cannot show it
    ("Up", b"\x1b[A", None),
    ("Down", b"\x1b[B", None),
    ("Right", b"\x1b[C", None),
    ("Left", b"\x1b[D", None),
    ("Home", b"\x1b[1~", ("\x1b[H", b"\x1b[H")),
    ("End", b"\x1b[4~", ("\x1b[F", b"\x1b[F")),
    ("PPage", b"\x1b[5~", None),
    ("NPage", b"\x1b[6~", None),
    ("IC", b"\x1b[2~", None),
    ("DC", b"\x1b[3~", None),
    ("F1", b"\x1bOP", None),
    ("F2", b"\x1bOQ", None),
    ("F3", b"\x1bOR", None),
    ("F4", b"\x1bOS", None),
    ("F5", b"\x1b[15~", None),
    ("F6", b"\x1b[17~", None),
    ("F7", b"\x1b[18~", None),
    ("F8", b"\x1b[19~", None),
    ("F9", b"\x1b[20~", None),
    ("F10", b"\x1b[21~", None),
    ("F11", b"\x1b[23~", None),
    ("F12", b"\x1b[24~", None),
    ("M-x", b"\x1bx", None),
    ("Escape", b"\x1b", "Wine's console makes no key event of a lone Esc typed on a terminal"),
    ("Tab", b"\t", None),
    ("BSpace", b"\x7f", None),
    ("C-h", b"\x08", None),
    ("Enter", b"\r", None),
    ("\u00b5", "\u00b5".encode(), None),
]


class FarEnd:
    """The instrument on the master end of a pty pair entered as COM1."""

    def __init__(self, test):
        self.ports = PtyMap()
        test.addCleanup(shutil.rmtree, self.ports.directory, True)
        self.master = self.ports.add("COM1")
        self.got = b""

    def received(self):
        try:
            self.got += os.read(self.master, 65536)
        except BlockingIOError:
            pass
        return self.got

    def wait_for(self, data, timeout=5.0):
        return wait_for(lambda: data in self.received(), timeout)

    def send(self, data):
        os.write(self.master, data)


class Transfers(unittest.TestCase):
    def test_window_status_shows_a_running_capture_and_its_count(self):
        far = FarEnd(self)
        folder = tempfile.mkdtemp(prefix="tarq-capture-")
        self.addCleanup(shutil.rmtree, folder, True)
        capture = os.path.join(folder, "capture.txt")
        session = tarq.start("--devices", far.ports.directory)
        self.addCleanup(session.kill)

        def command(line):
            session.stdin.write((line + "\n").encode())
            session.stdin.flush()

        command("ZTKTerminalPort2 COM1")
        command('answer file "%s"; menu "ZTK2" "Receive File..."' % capture)
        command("window status")
        command('print "--sent--"')
        self.assertTrue(wait_for(lambda: os.path.exists(capture)), "the capture did not start")
        far.send(b"12345")
        command("wait 0.5")
        command("window status")
        command('menu "ZTK2" "Stop Receiving File"')
        command("window status")
        command("quit")
        out, _ = session.communicate(timeout=tarq.patience(30))
        lines = out.decode("latin-1").splitlines()
        status = [line for line in lines if line.startswith("Terminal port:")]
        self.assertEqual(status, [
            'Terminal port: COM1 (open).  Operations port: Off line.  Receiving into "%s": 0 bytes.' % capture,
            'Terminal port: COM1 (open).  Operations port: Off line.  Receiving into "%s": 5 bytes.' % capture,
            "Terminal port: COM1 (open).  Operations port: Off line.",
        ], lines)
        self.assertIn('ZTK2: receiving into "%s" stopped: 5 bytes written.' % capture, lines)


class TerminalMode(unittest.TestCase):
    def start(self, *arguments):
        session = Tmux(*arguments)
        self.addCleanup(session.close)
        self.assertTrue(session.wait_for_line(PROMPT, timeout=15), session.screen())
        return session

    def assert_screen(self, session, predicate, what, timeout=5.0):
        self.assertTrue(wait_for(lambda: predicate(session.screen()), timeout), "%s: %r" % (what, session.screen()))

    def shows(self, session, text, timeout=5.0):
        self.assert_screen(session, lambda screen: any(text in line for line in screen), text, timeout)

    def on_line(self):
        far = FarEnd(self)
        session = self.start("--devices", far.ports.directory)
        session.type_line("ZTKOpenPort2 COM1; ZTKTerminalPort2 COM1; terminal")
        self.shows(session, "Terminal mode on COM1")
        return far, session

    def port_and_device(self, session, far):
        """How the banner names COM1 and its device: the device map's path; under Wine, whatever
        the system names the port's device (read off the banner)."""
        if not tarq.UNDER_WINE:
            return "COM1 (%s)" % far.ports.device("COM1")
        self.shows(session, "Terminal mode on COM1")
        banner = next(line for line in session.screen() if line.startswith("Terminal mode on COM1"))
        end = banner.index("): ") + 1 if "): " in banner else banner.index(":")
        return banner[len("Terminal mode on "):end]

    def command(self, session, letter, literal=True):
        session.keys("C-t")
        session.keys(letter, literal=literal)

    @needs_tmux
    def test_ctrl_c_and_other_control_keys_reach_the_far_end_and_ctrl_bracket_still_leaves(self):
        far, session = self.on_line()
        session.keys("ab", literal=True)
        if tarq.UNDER_WINE:
            # Wine's console on a terminal leaves the terminal's signal keys on: Ctrl+C reaches the
            # program as a console control event, Ctrl+Z and Ctrl+\ stop or quit Wine itself, so no
            # program under it can pass them on. The Linux run covers them; here another control key.
            session.keys("C-d")
            self.assertTrue(far.wait_for(b"ab\x04"), far.got)
        else:
            session.keys("C-c", "C-d", "C-z", "C-\\")
            self.assertTrue(far.wait_for(b"ab\x03\x04\x1a\x1c"), far.got)
        session.keys("C-]")
        self.shows(session, "Left terminal mode.")
        session.type_line("print 77")
        self.assertTrue(session.wait_for_line("77"), session.screen())

    @needs_tmux
    def test_every_key_reaches_the_far_end_as_tio_sends_it_and_none_leaks_after_ctrl_t(self):
        far, session = self.on_line()

        def sent_after(start):
            """What the far end got from `start` on, once a marker ends it."""
            wait_for(lambda: far.received()[start:].endswith(b"|"))
            return far.received()[start:]

        for key, linux, wine in KEYS:
            with self.subTest(key=key):
                typed, literal, expected = key, False, linux
                if tarq.UNDER_WINE and isinstance(wine, str):
                    self.skipTest(wine)
                if tarq.UNDER_WINE and wine:
                    (typed, expected), literal = wine, True
                start = len(far.received())
                session.keys(typed, literal=literal)
                session.keys("|", literal=True)  # a marker: what the key sent comes before it
                self.assertEqual(sent_after(start), expected + b"|")
        # After the command key a cursor key is no command, and none of its sequence is sent.
        start = len(far.received())
        self.command(session, "Up", literal=False)
        self.shows(session, "[tarq] Ctrl+T then that key is no command key")
        session.keys("|", literal=True)
        self.assertEqual(sent_after(start), b"|")

    @needs_tmux
    def test_the_raw_view_lets_the_console_act_on_what_the_device_sends(self):
        far, session = self.quick_connect()
        far.send(b"\x1b[32mgreen\x1b[0m plain\r\n" b"ab\x08c\r\n" b"xxxx\ryy\r\n" b"bell\x07 \xc2\xb0 \xc2\xb5\r\n"
                 b"end\r\n")
        self.shows(session, "end")
        screen = session.screen()
        for line in ["green plain", "ac", "yyxx", "bell \u00b0 \u00b5"]:
            self.assertIn(line, screen)
        self.assertFalse([line for line in screen if "^[" in line or "^H" in line or "^G" in line], screen)
        self.assertTrue([line for line in session.screen(attributes=True) if "\x1b[32mgreen" in line],
                        session.screen(attributes=True))
        # The window keeps its text for the host: line ends as one, the bytes as they came.
        session.keys("C-]")
        session.type_line("window text")
        self.shows(session, '"\\x1B[32mgreen\\x1B[0m plain\\rab\\x08c\\rxxxx\\ryy\\rbell\\x07')

    @needs_tmux
    def test_the_hex_view_shows_each_byte_as_it_came_and_typed_ones_apart(self):
        far = FarEnd(self)
        session = self.start("--devices", far.ports.directory)
        session.type_line("ZTKOpenPort2 COM1; ZTKTerminalPort2 COM1; terminal hex")  # the port echoes keys
        self.shows(session, "Terminal mode on COM1")
        far.send(b"A\nB\rC\r\n")
        self.shows(session, "43 0d 0a")
        session.keys("k", literal=True)
        self.assertTrue(far.wait_for(b"k"), far.got)
        self.shows(session, "[6b]")
        self.assertEqual(lines_after(session.screen(), "Ctrl+] leaves")[:4], ["41 0a", "42 0d", "43 0d 0a", "[6b]"])

    @needs_tmux
    def test_a_burst_shows_every_line_whatever_the_scrollback(self):
        burst = ["line %02d" % i for i in range(50)]
        for view in ("raw", "text"):
            with self.subTest(view=view):
                far, session = self.quick_connect("--scrollback", "5", "--view", view)
                self.shows(session, "--scrollback 5 raised to 293 lines")
                far.send("".join(line + "\r\n" for line in burst).encode())
                self.shows(session, "line 49")
                shown = [line for line in session.screen(history=True) if line.startswith("line ")]
                self.assertEqual(shown, burst)

    @needs_tmux
    def test_the_text_view_shows_c1_controls_as_it_shows_c0_ones(self):
        far, session = self.quick_connect("--view", "text")
        far.send(b"a\x9b" b"31mb\x07c \xc2\xb5\xe2\x82\xac \xc2\x9d" b"0;t\r\n")
        self.shows(session, "aM-^[31mb^Gc \u00b5\u20ac M-^]0;t")

    @needs_tmux
    def test_a_port_chosen_closed_says_how_it_opens_and_opens_at_the_first_key(self):
        far = FarEnd(self)
        session = self.start("--devices", far.ports.directory)

        def shows_wrapped(text):
            # Long lines wrap at the screen's edge, where tmux drops a blank: the words, unspaced.
            squeezed = text.replace(" ", "")
            self.assert_screen(session, lambda screen: squeezed in "".join(screen).replace(" ", ""), text)

        session.type_line("ZTKTerminalPort2 COM1; window status; terminal")
        shows_wrapped("Terminal port: COM1 (closed).  Operations port: Off line.  COM1 closed: type a key, or choose "
                      "it under Terminal Port, to open it.")
        self.shows(session, "Closed: type a key, or choose it under Terminal Port, to open it.")
        session.keys("k", literal=True)
        self.assertTrue(far.wait_for(b"k"), far.got)
        session.keys("C-]")
        session.type_line("window status")
        self.shows(session, "Terminal port: COM1 (open).  Operations port: Off line.")

    @needs_tmux
    def test_the_banner_names_the_port_and_after_a_data_operation_took_it_says_off_line(self):
        far, session = self.on_line()
        where = self.port_and_device(session, far)
        self.shows(session, "Terminal mode on %s: 9600 8N2, echo on, line end CR." % where)
        self.shows(session, "Keys go to the port.")
        self.shows(session, "Ctrl+] leaves to the prompt, Ctrl+T q quits, Ctrl+T ? lists the command keys.")
        self.assertLessEqual(max(len(line) for line in session.screen()), 80, session.screen())
        session.keys("C-]")
        self.shows(session, "Left terminal mode.")
        session.type_line('ZTKOperationsPort2 COM1; ZTKWrite2 "x"; terminal')
        self.shows(session, "Terminal mode, OFF LINE: keys only edit the ZTK2 window; nothing is sent.")
        self.shows(session, "To go on line: Ctrl+] to leave, then ZTKTerminalPort2 COMn")
        session.keys("zz", literal=True)
        self.shows(session, "zz")
        self.assertTrue(far.wait_for(b"x"), far.got)
        time.sleep(0.2)
        self.assertEqual(far.received(), b"x")

    @needs_tmux
    def test_command_keys_change_echo_line_end_and_rate_through_the_library(self):
        far, session = self.on_line()
        self.command(session, "e")
        self.shows(session, "[tarq] Local echo off.")
        session.keys("q", literal=True)
        self.assertTrue(far.wait_for(b"q"), far.got)
        self.command(session, "e")
        self.shows(session, "[tarq] Local echo on.")
        session.keys("w", literal=True)
        self.shows(session, "w")
        self.assertTrue(far.wait_for(b"qw"), far.got)
        self.command(session, "E")
        self.shows(session, "[tarq] Return sends LF.")
        session.keys("Enter")
        self.assertTrue(far.wait_for(b"qw\n"), far.got)
        self.command(session, "E")
        self.shows(session, "[tarq] Return sends CR LF.")
        session.keys("Enter")
        self.assertTrue(far.wait_for(b"qw\n\r\n"), far.got)
        self.command(session, "B")
        self.shows(session, "Baud rate for COM1")
        session.type_line("19200")
        self.shows(session, "[tarq] COM1 now 19200 8N2")
        if not tarq.UNDER_WINE:
            speed = termios.tcgetattr(far.ports.slaves["COM1"])[4]
            self.assertEqual(speed, termios.B19200)
        session.keys("DC")  # Delete goes to the device, as tio sends it
        self.command(session, "i")
        self.shows(session, "19200 8N2, echo on, line end CR LF.")
        self.shows(session, "Sent 9 bytes (5 keys), received 0 bytes.")
        self.command(session, "C-t", literal=False)
        self.assertTrue(far.wait_for(b"qw\n\r\n\x1b[3~\x14"), far.got)
        self.command(session, "C-]", literal=False)
        self.assertTrue(far.wait_for(b"qw\n\r\n\x1b[3~\x14\x1d"), far.got)
        self.command(session, "k")
        self.shows(session, "[tarq] Ctrl+Break")
        session.keys("C-]")
        session.keys("ZTK2/P=COM1 echo=1, terminalEOL=0", literal=True)  # the keys changed the library's settings
        self.shows(session, "Left terminal mode.")

    @needs_tmux
    def test_after_a_ctrl_c_the_reports_keep_the_line_end_and_the_settings(self):
        # Under Wine Ctrl+C reaches tarq as a console event, which taps Ctrl+Break; elsewhere a byte.
        far, session = self.on_line()
        session.keys("C-c")
        if not tarq.UNDER_WINE:
            self.assertTrue(far.wait_for(b"\x03"), far.got)
        self.command(session, "E")
        self.shows(session, "[tarq] Return sends LF.")
        self.command(session, "i")
        self.shows(session, "9600 8N2, echo on, line end LF.")
        self.command(session, "c")
        self.assert_screen(session, lambda screen: sum("9600 8N2, echo on, line end LF." in l for l in screen) == 2,
                           "the configuration once more")

    @needs_tmux
    def test_each_command_key_does_what_tios_does_or_ztk2s_own(self):
        far, session = self.on_line()
        where = self.port_and_device(session, far)
        far.send(b"a 25-byte answer, CR LF\r\n")
        self.shows(session, "a 25-byte answer, CR LF")
        cases = [
            ("?", "  ?  this list"),
            ("?", "B  baud rate"),
            ("c", "[tarq] %s (open): 9600 8N2, echo on, line end CR." % where),
            ("c", "Text view, timestamps off."),
            ("s", "[tarq] Sent 0 bytes (0 keys), received 25 bytes."),
            ("v", "[tarq] tarq 2.0.0, the stand-in host for ZTK2."),
            ("h", "[tarq] Hex view on"),
            ("h", "[tarq] Hex view off"),
            ("t", "[tarq] Timestamps on"),
            ("t", "[tarq] Timestamps off"),
            ("F", "[tarq] Flushed COM1: what waited to be sent or read is dropped."),
            ("x", "[tarq] Ctrl+T then x is no command key; Ctrl+T ? lists them."),
            ("y", "[tarq] Ctrl+T then y is no command key; Ctrl+T ? lists them."),
        ]
        for letter, answer in cases:
            with self.subTest(key=letter):
                self.command(session, letter)
                self.shows(session, answer)
        self.command(session, "l")
        self.assert_screen(session, lambda screen: not any("Terminal mode on" in line for line in screen),
                           "the screen cleared")
        self.assertEqual(far.received(), b"")  # no command key sent anything
        self.command(session, "q")
        self.assertTrue(session.wait_for_exit(), session.screen())
        self.assertEqual(session.exit_status(), 0)

    @needs_tmux
    def test_the_line_keys_go_through_the_library_and_a_pty_refuses_them_in_words(self):
        """A pty has no modem lines: b, g, p and L each end in the library's words naming the port
        (the real-driver guest shows them on real lines)."""
        far, session = self.on_line()
        no_lines = ["error 10054: The port has no modem lines"]
        if not tarq.UNDER_WINE:
            no_lines.append("COM1 (%s) has no modem lines" % far.ports.device("COM1"))
        cases = [
            ("?", [], ["g  toggle a line (DTR, RTS)"]),
            ("g", ["x"], ["[tarq] Answer d (DTR) or r (RTS)."]),
            ("g", ["x", ""], ["[tarq] Cancelled."]),
            ("p", ["r"], no_lines),
            ("g", ["d"], no_lines),
            ("L", [], no_lines),
        ]
        if tarq.UNDER_WINE:
            # Wine sends a break into a pty as Linux takes it, to nowhere, saying it did.
            cases += [("b", [], ["[tarq] Break sent on COM1 (250 ms)."])]
        else:
            cases += [("b", [], ["error 10058: The port's device cannot send a break.",
                                 "COM1 (%s) cannot send a break" % far.ports.device("COM1")])]
        for letter, answers, shown in cases:
            with self.subTest(key=letter, answers=answers):
                self.command(session, "l")  # nothing of the case before stays on the screen
                self.command(session, letter)
                for answer in answers:
                    session.type_line(answer)
                for text in shown:
                    self.shows(session, text)
        self.assertEqual(far.received(), b"")

    @needs_tmux
    def test_a_mistyped_or_refused_rate_asks_again_and_is_no_failure_of_tarq(self):
        far, session = self.on_line()
        self.command(session, "B")
        self.shows(session, "Baud rate for COM1 (Enter keeps 9600)")
        session.type_line("fast")
        self.shows(session, "[tarq] Not a rate: fast. Type a number such as 115200.")
        session.type_line("12345")  # a number ZTK2 has no rate for
        self.shows(session, "error 10002")
        self.assert_screen(session, lambda screen: sum("Baud rate for COM1" in line for line in screen) == 3,
                           "asked a third time")
        session.type_line("19200")
        self.shows(session, "[tarq] COM1 now 19200 8N2")
        self.command(session, "q")
        self.assertTrue(session.wait_for_exit(), session.screen())
        self.assertEqual(session.exit_status(), 0)

    @needs_tmux
    def test_hex_view_and_timestamps_change_only_the_screen(self):
        far, session = self.on_line()
        self.command(session, "h")
        self.shows(session, "[tarq] Hex view on")
        far.send(b"AB\r\n")
        self.shows(session, "41 42 0d 0a")
        self.command(session, "h")
        self.command(session, "t")
        self.shows(session, "[tarq] Timestamps on")
        far.send(b"hello\r\n")
        import re
        self.assert_screen(session, lambda screen: any(re.match(r"\[\d\d:\d\d:\d\d\.\d\d\d\] hello$", line)
                                                       for line in screen), "a timestamped line")
        session.keys("C-]")
        session.type_line("window text")
        self.shows(session, '"AB\\rhello\\r"')

    @needs_tmux
    def test_a_session_log_gets_what_the_window_shows(self):
        far, session = self.on_line()
        folder = tempfile.mkdtemp(prefix="tarq-log-")
        self.addCleanup(shutil.rmtree, folder, True)
        log = os.path.join(folder, "session.log")
        self.command(session, "f")
        self.shows(session, "Session log file")
        session.type_line(os.path.join(folder, "missing", "session.log"))  # a file that cannot be made: asked again
        self.shows(session, "[tarq] No session log: " + os.path.join(folder, "missing", "session.log"))
        self.assert_screen(session, lambda screen: sum("Session log file" in line for line in screen) == 2,
                           "asked again")
        session.type_line(log)
        self.shows(session, "[tarq] Session log to " + log)
        far.send(b"one\r\ntwo\r\n")
        self.shows(session, "two")
        self.command(session, "f")
        self.shows(session, "[tarq] Session log %s closed: 8 bytes." % log)
        with open(log, "rb") as file:
            self.assertEqual(file.read(), b"one\ntwo\n")

    @needs_tmux
    @tarq.skip_under_wine("FIFOs and symbolic links are POSIX files; a Windows path to a device is the unit tests'")
    def test_a_session_log_refuses_what_is_no_regular_file_for_what_it_is(self):
        far, session = self.on_line()
        folder = tempfile.mkdtemp(prefix="tarq-log-")
        self.addCleanup(shutil.rmtree, folder, True)
        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        link = os.path.join(folder, "link")
        os.symlink(os.path.join(folder, "target.log"), link)
        # Each refusal asks again, until an empty answer gives up.
        self.command(session, "f")
        for path, kind in ((fifo, "a FIFO"), (link, "a symbolic link"), ("/dev/null", "a device")):
            with self.subTest(path=path):
                self.shows(session, "Session log file")
                session.type_line(path)
                self.shows(session, "[tarq] No session log: %s: it is %s, not a regular file" % (path, kind))
        session.keys("Enter")
        self.shows(session, "[tarq] Cancelled.")
        self.assertFalse(os.path.exists(os.path.join(folder, "target.log")))

    def quick_connect(self, *arguments):
        far = FarEnd(self)
        if tarq.UNDER_WINE:
            # Windows has no device paths for ports: the COM name is what a user gives there.
            arguments = ("--devices", far.ports.directory, "--terminal", "COM1") + arguments
        else:
            arguments = ("--terminal", far.ports.device("COM1")) + arguments
        session = Tmux(*arguments)
        self.addCleanup(session.close)
        self.shows(session, "Terminal mode on COM", timeout=15)
        return far, session

    def assert_line_settings(self, far, speed, stop_bits, flow):
        """The far end's view of the line. A pty forces 8 data bits and no parity whatever it is
        told: those two the banner shows, as ZTK2 holds them."""
        attributes = termios.tcgetattr(far.ports.slaves["COM1"])
        self.assertEqual(attributes[4], speed)
        self.assertEqual(bool(attributes[2] & termios.CSTOPB), stop_bits == 2)
        self.assertEqual(bool(attributes[2] & termios.CRTSCTS), flow == "hard")

    @needs_tmux
    def test_tarq_terminal_with_a_device_path_connects_8n1_without_echo_at_the_rate_given(self):
        far, session = self.quick_connect("--baud", "19200")
        self.shows(session, "19200 8N1, echo off, line end CR.")
        session.keys("hi", literal=True)
        self.assertTrue(far.wait_for(b"hi"), far.got)
        far.send(b"yo\r\n")
        # Without local echo only the far end's answer shows.
        self.assert_screen(session, lambda screen: "yo" in screen, "the answer alone")
        self.assertFalse(any("hi" in line for line in session.screen()), session.screen())
        if not tarq.UNDER_WINE:
            self.assert_line_settings(far, termios.B19200, 1, "none")
        session.keys("C-]")
        self.shows(session, "Left terminal mode.")
        self.assertTrue(session.wait_for_line(PROMPT), session.screen())

    @needs_tmux
    def test_quick_connect_takes_tios_line_flags(self):
        far, session = self.quick_connect("--baud", "9600", "--databits", "7", "--parity", "even", "--stopbits", "2",
                                          "--flow", "hard", "--local-echo", "--eol", "crlf", "-c", "print 42")
        self.shows(session, "9600 7E2, handshake in CTS-DTR out CTS-DTR, echo on, line end CR LF.")
        self.assertIn("42", session.screen(), "-c runs before terminal mode")
        if not tarq.UNDER_WINE:
            self.assert_line_settings(far, termios.B9600, 2, "hard")
        session.keys("ok", literal=True)
        session.keys("Enter")
        self.assertTrue(far.wait_for(b"ok\r\n"), far.got)
        self.shows(session, "ok")  # the local echo

    @needs_tmux
    @tarq.skip_under_wine("Windows has no device files: a port is given by its COM name")
    def test_tarq_with_a_character_device_opens_the_terminal_on_it(self):
        far = FarEnd(self)
        session = Tmux(far.ports.device("COM1"))
        self.addCleanup(session.close)
        self.shows(session, "Terminal mode on COM1 (%s): " % far.ports.device("COM1"), timeout=15)
        session.keys("ab", literal=True)
        self.assertTrue(far.wait_for(b"ab"), far.got)
        # /dev/null stays what it was: an empty script.
        status, out, _ = tarq.run("/dev/null")
        self.assertEqual((status, out), (0, ""))

    @needs_tmux
    def test_a_capture_and_a_send_from_command_keys_end_with_their_file_and_count(self):
        far, session = self.on_line()
        folder = tempfile.mkdtemp(prefix="tarq-capture-")
        self.addCleanup(shutil.rmtree, folder, True)
        capture, source = os.path.join(folder, "capture.txt"), os.path.join(folder, "send.txt")
        with open(source, "wb") as file:
            file.write(b"0123456789" * 30)
        self.command(session, "R")
        self.shows(session, "Capture into file")
        session.type_line(capture)
        self.shows(session, "[tarq] Capturing into " + capture)
        far.send(b"captured\r\n")
        self.assertTrue(wait_for(lambda: os.path.exists(capture) and os.path.getsize(capture) == 10))
        # Back in terminal mode, the banner tells of the capture that runs.
        session.keys("C-]")
        session.type_line("terminal")
        self.shows(session, 'Receiving into "%s": 10 bytes. (Ctrl+T S or R stops it)' % capture)
        self.command(session, "R")
        self.shows(session, 'ZTK2: receiving into "%s" stopped: 10 bytes written.' % capture)
        self.command(session, "S")
        self.shows(session, "File to send")
        session.type_line(source)
        self.assertTrue(far.wait_for(b"0123456789" * 30), far.got)
        self.shows(session, 'ZTK2: sending "%s" ended: 300 bytes sent.' % source)

    @needs_tmux
    def test_file_prompts_complete_expand_cancel_and_ask_before_replacing_or_appending_to_a_capture(self):
        home = tempfile.mkdtemp(prefix="tarq-home-")
        self.addCleanup(shutil.rmtree, home, True)
        with open(os.path.join(home, "commands-to-send.txt"), "wb") as file:
            file.write(b"hello\r")
        kept = os.path.join(home, "kept.txt")
        with open(kept, "wb") as file:
            file.write(b"old")
        far = FarEnd(self)
        session = Tmux("--devices", far.ports.directory, environment={"HOME": home}, width=160)
        self.addCleanup(session.close)
        self.assertTrue(session.wait_for_line(PROMPT, timeout=15), session.screen())
        session.type_line("ZTKOpenPort2 COM1; ZTKTerminalPort2 COM1; terminal")
        self.shows(session, "Terminal mode on COM1")
        # ~ stands for the home folder. Wine passes no HOME to Windows programs (~ is %USERPROFILE%
        # in its prefix there): under Wine the folder is typed out, and the Linux run covers ~.
        typed_home = home + "/" if tarq.UNDER_WINE else "~/"
        # Esc gives up a prompt, what was typed with it. Wine's console makes no key event of a lone
        # Esc typed on a terminal: there the Linux run covers it.
        if not tarq.UNDER_WINE:
            self.command(session, "S")
            self.shows(session, "File to send")
            session.keys(typed_home + "comm", literal=True)
            session.keys("Escape")
            self.shows(session, "[tarq] Cancelled.")
        # Tab completes a path that starts at ~, which stands for the home folder.
        self.command(session, "S")
        session.keys(typed_home + "comm", literal=True)
        session.keys("Tab")
        self.shows(session, typed_home + "commands-to-send.txt")
        session.keys("Enter")
        self.assertTrue(far.wait_for(b"hello\r"), far.got)
        self.shows(session, 'ZTK2: sending "%s" ended: 6 bytes sent.' % os.path.join(home, "commands-to-send.txt"))
        self.assertFalse(any(line.startswith("==") or line.startswith("answer:") for line in session.screen()),
                         session.screen())
        # A file ZTK2 cannot make is told, as the menu's item tells it.
        self.command(session, "R")
        session.type_line(typed_home + "missing/capture.txt")
        self.shows(session, os.path.join(home, "missing", "capture.txt"))
        self.assertFalse(os.path.exists(os.path.join(home, "missing")))
        # A capture onto a file that is there asks first: Enter keeps it, r replaces it.
        self.command(session, "R")
        session.type_line(typed_home + "kept.txt")
        self.shows(session, "[tarq] %s exists: r replaces it, a appends to it, Enter cancels:" % kept)
        session.keys("Enter")
        self.shows(session, "[tarq] Cancelled.")
        with open(kept, "rb") as file:
            self.assertEqual(file.read(), b"old")
        self.command(session, "R")
        session.type_line(typed_home + "kept.txt")
        self.shows(session, "[tarq] %s exists: r replaces it, a appends to it, Enter cancels:" % kept)
        session.type_line("r")
        self.shows(session, "[tarq] Capturing into " + kept)
        far.send(b"new\r\n")
        self.assertTrue(wait_for(lambda: pathlib.Path(kept).read_bytes() == b"new\r\n"))
        self.command(session, "R")
        self.shows(session, 'ZTK2: receiving into "%s" stopped: 5 bytes written.' % kept)
        # a: the capture goes into a file beside it, joined to it at the end.
        self.command(session, "R")
        session.type_line(typed_home + "kept.txt")
        self.shows(session, "[tarq] %s exists: r replaces it, a appends to it, Enter cancels:" % kept)
        session.type_line("a")
        self.shows(session, "to be appended to %s when it ends" % kept)
        far.send(b"more\r\n")
        self.assertTrue(wait_for(lambda: os.path.exists(kept + ".part") and os.path.getsize(kept + ".part") == 6))
        self.command(session, "R")
        self.shows(session, "[tarq] Appended 6 bytes to %s." % kept)
        with open(kept, "rb") as file:
            self.assertEqual(file.read(), b"new\r\nmore\r\n")
        self.assertFalse(os.path.exists(kept + ".part"))
        self.command(session, "s")
        self.shows(session, "[tarq] Sent 6 bytes (0 keys), received 11 bytes.")  # the captures

    @needs_tmux
    @tarq.skip_under_wine("a write held up needs the fault command of tarq's POSIX serial stand-in; this test on "
                          "Linux covers Ctrl+T breaking off a held key")
    def test_ctrl_t_breaks_off_a_key_the_line_holds_up(self):
        far, session = self.on_line()
        session.keys("C-]")
        session.type_line("fault COM1 writepending 1000000; terminal")
        self.shows(session, "Terminal mode on COM1")
        session.keys("k", literal=True)
        time.sleep(0.3)
        self.command(session, "k")
        self.shows(session, "[tarq] Ctrl+Break")
        session.keys("C-]")
        session.type_line("fault clear")
        self.shows(session, "Left terminal mode.")
        session.type_line("print 99")
        self.assertTrue(session.wait_for_line("99"), session.screen())

    @needs_tmux
    @tarq.skip_under_wine("a second open is not refused under Wine, so the port is never in use; this test on "
                          "Linux covers the console's mode after an alert")
    def test_an_alert_with_only_ok_in_terminal_mode_is_a_line_and_the_next_key_is_the_devices(self):
        far = FarEnd(self)
        session = self.start("--devices", far.ports.directory)
        holder = os.open(far.ports.device("COM1"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, holder)
        session.type_line("ZTKTerminalPort2 COM1; ZTKClosePort2 COM1; terminal")
        self.shows(session, "Terminal mode on COM1")
        fcntl.flock(holder, fcntl.LOCK_EX | fcntl.LOCK_NB)
        session.keys("k", literal=True)
        self.shows(session, "ZTK2 Error: The port appears to be in use by another program.")
        self.assertNotIn("answer (", "\n".join(session.screen()))
        fcntl.flock(holder, fcntl.LOCK_UN)
        session.keys("m", literal=True)  # no prompt takes it: the port opens and it goes out
        self.assertTrue(far.wait_for(b"m"), far.got)
        session.keys("C-]")
        self.shows(session, "Left terminal mode.")


NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


@tarq.skip_under_wine("Windows denies an open when another program holds the port; a device's own permissions "
                      "are a POSIX matter")
@unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"), "needs root to run tarq as another user")
class Permission(unittest.TestCase):
    """A device the user may not open: tarq runs as nobody, the pty belongs to group dialout."""

    def setUp(self):
        self.far = FarEnd(self)
        device = self.far.ports.device("COM1")
        os.chown(device, 0, grp.getgrnam("dialout").gr_gid)
        os.chmod(device, 0o660)
        os.chmod(self.far.ports.directory, 0o755)  # the map is readable; the device is not
        self.preferences = tempfile.mkdtemp(prefix="tarq-prefs-")
        self.addCleanup(shutil.rmtree, self.preferences, True)
        os.chmod(self.preferences, 0o777)
        self.hint = ("Permission denied: %s (owner root, group dialout, crw-rw----) is open to the group dialout, "
                     "which you are not in: join it (sudo usermod -aG dialout $USER), then log in again" % device)

    def test_an_open_denied_by_permissions_names_the_group_to_join(self):
        argv, _ = tarq.command(["--prefs", self.preferences, "--devices", self.far.ports.directory,
                                "-c", "ZTKOpenPort2 COM1"])
        done = subprocess.run(NOBODY + argv, capture_output=True, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertIn("error 10042:", done.stdout.decode())
        self.assertIn("hint: " + self.hint, done.stderr.decode().splitlines())

    @needs_tmux
    def test_terminal_mode_tells_why_the_port_did_not_open(self):
        session = Tmux("--prefs", self.preferences, "--devices", self.far.ports.directory, prefix=NOBODY, width=250)
        self.addCleanup(session.close)
        self.assertTrue(session.wait_for_line(PROMPT, timeout=15), session.screen())
        session.type_line("ZTKTerminalPort2 COM1; terminal")
        self.assertTrue(wait_for(lambda: any(self.hint in line for line in session.screen())), session.screen())


if __name__ == "__main__":
    unittest.main()
