"""Signals from outside and the tick counter's wrap: SIGTERM and SIGHUP end a session that waits in
an operation or in terminal mode as Ctrl+Break would, with the cleanup run and the preferences
written whole; a reader that goes away from tarq's output does not kill it; a Ctrl+Break typed
between commands does not abort the next one; deadlines and Ctrl+Break keep working when the tick
counter wraps to 0 in the middle of a session."""
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import tarq_harness as tarq
from port_peers import PtyMap, Session, wait_for

ABORT = "error -1: User abort."
E134 = "error 134: Timed out while reading."
SETUP = ("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1")


def read_file(path):
    with open(path, "rb") as file:
        return file.read()


class SignalTest(unittest.TestCase):
    def setUp(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        self.peer = self.map.add("COM1")
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-signals-")
        self.addCleanup(shutil.rmtree, self.directory, True)

    def prefs_directory(self, name):
        path = os.path.join(self.directory, name)
        os.mkdir(path)
        return path

    def reference_preferences(self):
        """What a session that runs SETUP and quits leaves as its preferences."""
        prefs = self.prefs_directory("reference")
        status, out, err = tarq.run("--devices", self.map.directory, "--prefs", prefs, stdin="\n".join(SETUP) + "\n")
        self.assertEqual((status, out), (0, ""), err)
        return read_file(os.path.join(prefs, "ztk2.prefs"))

    def session(self, prefs):
        session = Session(self.map.directory, "--prefs", prefs)
        self.addCleanup(session.close)
        self.assertEqual(session.run(*SETUP), [])
        return session

    def start_waiting(self, session, line):
        """Types `print 1234; LINE` and returns once tarq has printed 1234: LINE then runs, and a
        test that waits a moment longer finds it waiting."""
        session.process.stdin.write(('print 1234; %s\n' % line).encode("latin-1"))
        session.process.stdin.flush()
        end = time.monotonic() + 10
        while b"\n" not in session.pending and time.monotonic() < end:
            if select.select([session.process.stdout], [], [], 0.05)[0]:
                session.pending += os.read(session.process.stdout.fileno(), 65536)
        line, _, session.pending = session.pending.partition(b"\n")
        self.assertEqual(line, b"1234")
        time.sleep(0.1)

    def assertEndsWithin(self, process, seconds, why):
        try:
            process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fail(why)


@tarq.skip_under_wine("Wine ends a Windows program on SIGTERM and SIGHUP without telling it; this test on Linux "
                      "covers it")
class StopSignalsDuringWaits(SignalTest):
    def test_a_stop_signal_ends_a_waiting_read_runs_the_cleanup_and_writes_the_preferences(self):
        expected = self.reference_preferences()
        cases = [(signal.SIGTERM, "ZTKRead2 v"), (signal.SIGHUP, "ZTKRead2 v"),
                 (signal.SIGTERM, "ZTKRead2/O=100 v"), (signal.SIGHUP, "ZTKRead2/O=100 v")]
        for number, (sent, read) in enumerate(cases):
            with self.subTest(signal=sent.name, read=read):
                prefs = self.prefs_directory("case%d" % number)
                session = self.session(prefs)
                self.start_waiting(session, 'Variable v; %s; print "after"' % read)
                session.process.send_signal(sent)
                # A case that fails here must not leave tarq holding the port for the next.
                self.assertEndsWithin(session.process, 5, "tarq went on waiting after %s" % sent.name)
                out = session.pending + session.process.stdout.read()
                self.assertEqual(out, (ABORT + "\n").encode(), "the read ends as by Ctrl+Break, nothing after it")
                self.assertEqual(session.process.returncode, 1)
                self.assertEqual(read_file(os.path.join(prefs, "ztk2.prefs")), expected)

    def test_a_stop_signal_ends_terminal_mode_with_a_write_the_line_holds(self):
        expected_prefs = self.prefs_directory("reference")
        commands = ["ZTKTerminalPort2 COM1", 'menu "Terminal Port" "COM1"']
        # Terminal mode reads the port's settings from ZTK2's settings dialog, showing the port in it,
        # and ZTK2 keeps the dialog's place and the port last shown: the reference session does so too.
        look = ['answer dialog choose 4 "COM1"', "answer dialog cancel", "settings"]
        status, _, err = tarq.run("--devices", self.map.directory, "--prefs", expected_prefs,
                                  *sum((["-c", c] for c in commands + look), []))
        self.assertEqual(status, 0, err)
        for number, sent in enumerate((signal.SIGTERM, signal.SIGHUP)):
            with self.subTest(signal=sent.name):
                prefs = self.prefs_directory("terminal%d" % number)
                master, slave = os.openpty()
                arguments = ["--devices", self.map.directory, "--prefs", prefs]
                for command in commands + ["fault COM1 writepending -1", "terminal"]:
                    arguments += ["-c", command]
                process = subprocess.Popen([tarq.TARQ, *arguments], stdin=slave, stdout=slave, stderr=slave)
                os.close(slave)
                screen = bytearray()

                def read_screen():
                    while select.select([master], [], [], 0)[0]:
                        try:
                            screen.extend(os.read(master, 65536))
                        except OSError:
                            return
                    return b"Ctrl+] leaves" in screen

                self.assertTrue(wait_for(read_screen), "terminal mode began: %r" % bytes(screen))
                os.write(master, b"x")  # its write never ends: the device holds it pending
                time.sleep(0.2)
                read_screen()
                self.assertIsNone(process.poll())
                process.send_signal(sent)
                end = time.monotonic() + 5
                while process.poll() is None and time.monotonic() < end:
                    read_screen()
                    time.sleep(0.01)
                if process.poll() is None:
                    process.kill()
                    process.wait()
                    self.fail("tarq went on waiting for the held write after %s: %r" % (sent.name, bytes(screen)))
                os.close(master)
                self.assertEqual(read_file(os.path.join(prefs, "ztk2.prefs")),
                                 read_file(os.path.join(expected_prefs, "ztk2.prefs")))


class OutputAndBreak(SignalTest):
    def test_output_to_a_reader_that_went_away_does_not_end_tarq(self):
        expected = self.reference_preferences()
        prefs = self.prefs_directory("piped")
        command, _ = tarq.command(["--devices", self.map.directory, "--prefs", prefs])
        process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lines = "\n".join(SETUP + tuple("print %d" % n for n in range(10))) + "\n"
        process.stdin.write(lines.encode())
        process.stdin.flush()
        # As `tarq ... | head -n 6`: six lines read, then the reader is gone.
        for n in range(6):
            self.assertEqual(process.stdout.readline(), b"%d\n" % n)
        process.stdout.close()
        try:
            process.stdin.write(b"".join(b'print "%s"\n' % (b"x" * 1000) for _ in range(200)) + b"quit\n")
            process.stdin.close()
        except BrokenPipeError:
            process.wait()
            self.fail("tarq ended when its reader went away (status %s)" % process.returncode)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            self.fail("tarq did not end")
        self.assertEqual(process.returncode, 0, "ended by %s" % process.returncode)
        self.assertEqual(read_file(os.path.join(prefs, "ztk2.prefs")), expected)
        process.stderr.close()

    def test_a_ctrl_break_between_commands_does_not_abort_the_next_read(self):
        session = self.session(self.prefs_directory("break"))
        session.process.send_signal(signal.SIGINT)
        time.sleep(0.2)  # taken in while tarq waits for the next line
        os.write(self.peer, b"waiting\r")
        self.assertEqual(session.run("String s", "ZTKRead2/O=2 s", "print s, V_ZTK"), ['"waiting", 1'])
        # A Ctrl+Break during a read still ends it.
        self.start_waiting(session, "ZTKRead2 s")
        session.process.send_signal(signal.SIGINT)
        self.assertEqual(session.run("print V_ZTK"), [ABORT, "0"])


class TickCounterWrap(SignalTest):
    def test_deadlines_and_ctrl_break_across_the_wrap(self):
        # 2 s before the counter wraps to 0: the first read's deadline lies beyond the wrap unless
        # starting tarq took that long (then the test only shows less).
        session = Session(self.map.directory, "--prefs", self.prefs_directory("wrap"), "--tick-count", "4294967176")
        self.addCleanup(session.close)
        self.assertEqual(session.run(*SETUP), [])
        for timeout in (3, 0.5):  # spanning the wrap, then after it
            with self.subTest(timeout=timeout):
                start = time.monotonic()
                self.assertEqual(session.run("String s", "ZTKRead2/O=%s s" % timeout), [E134])
                waited = time.monotonic() - start
                self.assertGreaterEqual(waited, timeout - 0.1, "ended before its deadline")
                self.assertLess(waited, timeout + 2, "ended long after its deadline")
        self.start_waiting(session, "ZTKRead2 s")
        session.process.send_signal(signal.SIGINT)
        self.assertEqual(session.run("print V_ZTK", timeout=3), [ABORT, "0"])


if __name__ == "__main__":
    unittest.main()
