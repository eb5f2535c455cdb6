"""The terminal window from tarq: typed keys, idle time, edit commands and terminal mode, off line
and on a loopback or pseudo-terminal port. Terminal mode is driven in tmux and read off its screen."""
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

import tarq_harness as tarq
from port_peers import PtyMap

OFF_LINE = "Terminal port: Off line.  Operations port: Off line."
COM1_OPEN = "Terminal port: COM1 (open).  Operations port: Off line."


def wait_for(condition, timeout=5.0):
    end = time.monotonic() + tarq.patience(timeout)
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


class Tmux:
    """tarq in a detached tmux session on a server of its own; the screen is what a user sees."""

    count = 0

    def __init__(self, *arguments, environment=None, width=100, prefix=()):
        Tmux.count += 1
        self.server = ["tmux", "-L", "ztk2-e2e-%d-%d" % (os.getpid(), Tmux.count), "-f", "/dev/null"]
        # The harness's command line: under Wine, its ports stand for --loopback and --devices.
        argv, self.loopbacks = tarq.command(arguments)
        argv = list(prefix) + argv  # a program tarq runs under (another user, say)
        variables = [item for name, value in (environment or {}).items() for item in ("-e", name + "=" + value)]
        subprocess.run(self.server + ["new-session", "-d", "-x", str(width), "-y", "30"] + variables + [shlex.join(argv)],
                       check=True)
        # The pane stays when tarq ends, with its exit status.
        subprocess.run(self.server + ["set-option", "-g", "remain-on-exit", "on"], check=True)

    def keys(self, *keys, literal=False):
        subprocess.run(self.server + ["send-keys"] + (["-l"] if literal else []) + list(keys), check=True)

    def type_line(self, text):
        """Types text as it stands (no key names in it) and presses Return."""
        self.keys(text, literal=True)
        self.keys("Enter")

    def screen(self, history=False, attributes=False):
        """The lines of the pane, trailing blanks dropped (as tmux gives them); with history, the
        lines scrolled off its top before them; with attributes, colours as escape sequences."""
        flags = (["-S", "-"] if history else []) + (["-e"] if attributes else [])
        done = subprocess.run(self.server + ["capture-pane", "-p"] + flags, capture_output=True)
        return done.stdout.decode("utf-8", "replace").splitlines()

    def wait_for_line(self, line, timeout=5.0):
        return wait_for(lambda: line in self.screen(), timeout)

    def _pane(self, what):
        done = subprocess.run(self.server + ["display-message", "-p", what], capture_output=True)
        return done.stdout.decode().strip()

    def wait_for_exit(self, timeout=5.0):
        """Whether tarq ended within the time."""
        return wait_for(lambda: self._pane("#{pane_dead}") == "1", timeout)

    def exit_status(self):
        """tarq's exit status once it ended; -N for a signal N. (tmux 3.3 shows a status of 0 as nothing.)"""
        signal = self._pane("#{pane_dead_signal}")
        return -int(signal) if signal else int(self._pane("#{pane_dead_status}") or "0")

    def close(self):
        subprocess.run(self.server + ["kill-server"], capture_output=True)
        for loopback in self.loopbacks:
            loopback.close()


def needs_tmux(test):
    return unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")(test)


def lines_after(screen, marker):
    """The screen's lines after the first that starts with marker."""
    for i, line in enumerate(screen):
        if line.startswith(marker):
            return screen[i + 1:]
    return []


def is_interleaving(lines, first, second):
    """Whether two screen lines show the texts `first` and `second`, each typed in order and ended
    by a Return, their characters mixed in some way: the two Returns end the two lines."""
    if len(lines) != 2:
        return False
    text = "\r".join(lines) + "\r"
    first, second = first + "\r", second + "\r"
    # reachable[j]: text[:i + j] can be split into first[:i] and second[:j].
    reachable = [True] + [False] * len(second)
    for j in range(1, len(second) + 1):
        reachable[j] = reachable[j - 1] and text[j - 1] == second[j - 1]
    if len(text) != len(first) + len(second):
        return False
    for i in range(1, len(first) + 1):
        reachable[0] = reachable[0] and text[i - 1] == first[i - 1]
        for j in range(1, len(second) + 1):
            reachable[j] = ((reachable[j] and text[i + j - 1] == first[i - 1])
                            or (reachable[j - 1] and text[i + j - 1] == second[j - 1]))
    return reachable[len(second)]


class OffLine(unittest.TestCase):
    def test_keys_edit_the_window_and_edit_commands_act_on_its_selection(self):
        script = "\n".join([
            "window status",
            'type "ab\\rcd\\x7fe"',          # Return a new paragraph, DEL a backspace
            "window text",
            "window selection",
            "window select 0,1,1,1",
            "edit cut",
            "window text",
            "edit undo",
            "window text",
            "window select none",
            "edit paste",
            "window text",
            "window select all",
            "window selection",
            "edit clear",
            "window text",
        ]) + "\n"
        status, out, _ = tarq.run("--loopback", "COM1", stdin=script)
        self.assertEqual(status, 0, out)
        self.assertEqual(out.splitlines(), [
            OFF_LINE,
            '"ab\\rce"',
            "1,2,1,2",
            '"ae"',
            '"ab\\rce"',
            '"ab\\rceb\\rc"',
            "0,0,2,1",
            '""',
        ])

    def test_a_file_goes_in_at_the_selection_with_its_lines_as_paragraphs(self):
        with tempfile.NamedTemporaryFile("wb", suffix=".txt", delete=False) as source:
            source.write(b"x\r\ny\nz")
        self.addCleanup(os.unlink, source.name)
        status, out, _ = tarq.run("-c", 'type "ab"', "-c", "window select 0,1,0,1", "-c", 'answer file "%s"' % source.name,
                                  "-c", "edit insertfile", "-c", "window text")
        self.assertEqual(status, 0, out)
        lines = out.splitlines()
        self.assertEqual(lines[0], "== Open file: File to insert in ZTK window: ==")
        self.assertEqual(lines[-1], '"ax\\ry\\rzb"')

    def test_wrong_use_fails_with_a_reason(self):
        cases = [
            ('wait 0.05 until "never"', 'error: the terminal window did not show "never" within 0.05 s'),
            ("terminal", "error: terminal mode needs a terminal on standard input (scripts use type, idle and wait)"),
            ("type 5", "error: usage: type \"KEYS\"   (\\r is Return, \\t Tab, \\x1b Esc)"),
            ("idle -1", "error: usage: idle [N]"),
            ("window select 0,1", "error: usage: window text | status | selection | select all|none|P,C,P,C"),
            ("edit frob", "error: usage: edit cut|copy|paste|clear|selectall|undo|insertfile"),
        ]
        for command, error in cases:
            with self.subTest(command=command):
                status, out, _ = tarq.run("-c", command)
                self.assertEqual(status, 1)
                self.assertEqual(out.splitlines(), [error])

    def test_idle_and_wait_keep_the_session_going(self):
        status, out, _ = tarq.run("-c", "idle", "-c", "idle 50", "-c", "wait 0.05", "-c", "window status")
        self.assertEqual(status, 0)
        self.assertEqual(out.splitlines(), [OFF_LINE])

    @needs_tmux
    def test_terminal_mode_off_line_edits_the_window_on_screen(self):
        session = Tmux("--loopback", "COM1")
        self.addCleanup(session.close)
        self.assertTrue(session.wait_for_line("tarq>", timeout=15), session.screen())  # tarq has started
        session.keys("terminal", "Enter")
        self.assertTrue(wait_for(lambda: any(l.startswith("Ctrl+] leaves") for l in session.screen())),
                        session.screen())
        session.keys("hello", "Enter", "wx", "BSpace", "y")
        self.assertTrue(wait_for(lambda: lines_after(session.screen(), "Ctrl+] leaves")[:2] == ["hello", "wy"]),
                        session.screen())
        session.keys("C-]")
        self.assertTrue(session.wait_for_line("Left terminal mode."), session.screen())
        session.keys("window text", "Enter")
        self.assertTrue(session.wait_for_line('"hello\\rwy"'), session.screen())


class OnLine(unittest.TestCase):
    """On a port chosen with ZTKTerminalPort2: waits for the command line to reach the operations."""

    @classmethod
    def setUpClass(cls):
        _, out, _ = tarq.run("--loopback", "COM1", "-c", "ZTKTerminalPort2 COM1", "-c", "window status")
        if "Terminal port: COM1" not in out:
            raise unittest.SkipTest("ZTKTerminalPort2 cannot be typed in tarq yet: " + " | ".join(out.splitlines()))

    def test_a_typed_line_shows_twice_through_a_loopback(self):
        status, out, _ = tarq.run("--loopback", "COM1", "-c", "ZTKTerminalPort2 COM1", "-c", 'type "hello\\r"',
                                  "-c", 'wait 5 until "hello\\rhello\\r"', "-c", "window text", "-c", "window status")
        self.assertEqual(status, 0, out)
        self.assertEqual(out.splitlines()[-2:], ['"hello\\rhello\\r"', COM1_OPEN])

    def test_keys_reach_the_peer_and_its_line_ends_are_joined_across_idle_messages(self):
        pty_map = PtyMap()
        self.addCleanup(pty_map.close)
        master = pty_map.add("COM1")
        session = tarq.start("--devices", pty_map.directory)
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

        command("ZTKTerminalPort2 COM1")
        command('type "hi\\r"')
        command('wait 5 until "hi\\r"')
        self.assertEqual(peer_reads(3), b"hi\r")
        os.write(master, b"A\r")
        command('wait 5 until "hi\\rA\\r"')
        os.write(master, b"\nB")
        command('wait 5 until "hi\\rA\\rB"')
        command("window text")
        command("window status")
        command("quit")
        out, _ = session.communicate(timeout=tarq.patience(30))
        self.assertEqual(out.decode("latin-1").splitlines()[-2:], ['"hi\\rA\\rB"', COM1_OPEN])

    @needs_tmux
    def test_terminal_mode_shows_the_echo_and_the_loopbacks_answer(self):
        session = Tmux("--loopback", "COM1")
        self.addCleanup(session.close)
        self.assertTrue(session.wait_for_line("tarq>", timeout=15), session.screen())  # tarq has started
        session.keys("ZTKTerminalPort2 COM1", "Enter")
        session.keys("terminal", "Enter")
        self.assertTrue(wait_for(lambda: any(l.startswith("Ctrl+] leaves") for l in session.screen())),
                        session.screen())
        session.keys("hello", "Enter")
        # Keys sent in one burst can reach tarq one by one (Wine's console hands them over with gaps
        # longer than an idle tick), and the loopback's answer then shows between them, as it does
        # for a slow typist: the window holds the echo and the answer, each in order, both ended.
        self.assertTrue(wait_for(lambda: is_interleaving(lines_after(session.screen(), "Ctrl+] leaves")[:2],
                                                         "hello", "hello")),
                        session.screen())
        session.keys("C-]")
        session.keys("window status", "Enter")
        self.assertTrue(session.wait_for_line(COM1_OPEN), session.screen())

    @needs_tmux
    @tarq.skip_under_wine("the driver's overrun is shown by the fault command, which needs the POSIX stand-in")
    def test_terminal_mode_shows_what_the_status_says_of_the_line(self):
        session = Tmux("--loopback", "COM1")
        self.addCleanup(session.close)
        self.assertTrue(session.wait_for_line("tarq>", timeout=15), session.screen())
        session.keys("ZTKTerminalPort2 COM1; fault COM1 lineerror 1", "Enter")
        session.keys("terminal", "Enter")
        self.assertTrue(wait_for(lambda: any(l.startswith("Ctrl+] leaves") for l in session.screen())),
                        session.screen())
        session.keys("x")  # opens the port; the driver then reports its overrun
        lost = "[Bytes received on COM1 were lost: its input overran"
        self.assertTrue(wait_for(lambda: any(l.startswith(lost) for l in session.screen())), session.screen())
        screen = lines_after(session.screen(), "Ctrl+] leaves")
        self.assertEqual(sum(l.startswith("[") for l in screen), 1, screen)
        self.assertNotIn("Terminal port: COM1 (open)", "".join(screen), "the ports' state is no news")


if __name__ == "__main__":
    unittest.main()
