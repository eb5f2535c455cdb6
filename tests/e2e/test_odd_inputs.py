"""Odd files and absurd numbers, each tried as a new user would: each ends at once with words that
say what is wrong, or does what the number can mean. A FIFO, device or folder offered to a file
dialog is refused for what it is (opening one to send could wait for ever); a time-out longer than
a deadline can say waits as long as it can; a count or buffer size out of range is refused with
the range; quitting in the middle of a file send says how far it got; a device-map entry that
leads to no serial device says so; help says that a NUL byte ends a text item."""
import os
import select
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time
import unittest

import tarq_harness as tarq
from port_peers import one_port_session, PtyMap, Session, wait_for

E10049 = "error 10049: Buffer size must be from 32 to 100,000,000 bytes"
E10050 = "error 10050: The item length /N must be a whole number from 0 to 9.2e18."
E10051 = "error 10051: The string length /S must be from 0 to 2147483647 bytes."
BUFFER_HINT = "hint: ZTK2 takes buffer sizes from 32 to 100,000,000 bytes, 4096 by default (ZTK2 buffer=1000000)\n"


class OddFilesInTheFileDialogs(unittest.TestCase):
    """Each case runs in a tarq of its own, which must be done within seconds: on a FIFO nobody
    writes, tarq once waited in open() for ever, and a stop signal did not end it."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="ztk2-e2e-odd-files-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def run_menu(self, path, item):
        argv, loopbacks = tarq.command(["--loopback", "COM1", "-c", "ZTKTerminalPort2 COM1",
                                        "-c", 'answer file "%s"' % path, "-c", 'menu "ZTK2" "%s"' % item, "-c", "menu"])
        self.addCleanup(lambda: [loopback.close() for loopback in loopbacks])
        process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            out, err = process.communicate(timeout=tarq.patience(10))
        except subprocess.TimeoutExpired:
            process.send_signal(signal.SIGTERM)
            try:
                process.communicate(timeout=tarq.patience(3))
                self.fail("tarq hung on %s until a SIGTERM ended it" % path)
            except subprocess.TimeoutExpired:
                process.kill()
                process.communicate()
                self.fail("tarq hung on %s, and the first SIGTERM did not end it" % path)
        return process.returncode, out.decode("latin-1"), err.decode("latin-1")

    @tarq.skip_under_wine("Wine shows a FIFO or a device node to a Windows program as a plain file, which Windows "
                          "itself has no way to name (opening the FIFO there fails at once)")
    def test_a_fifo_or_a_device_is_refused_for_what_it_is(self):
        fifo = os.path.join(self.folder, "fifo")
        os.mkfifo(fifo)
        # A capture once replaced what it was given by a new file: the device it is offered is
        # one of the test's own, never the machine's /dev/null.
        null = os.path.join(self.folder, "null")
        try:
            os.mknod(null, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        except PermissionError:
            null = None
        cases = [(fifo, "Send File...", "a FIFO"), (fifo, "Receive File...", "a FIFO"),
                 ("/dev/zero", "Send File...", "a device")]
        if null:
            cases.append((null, "Receive File...", "a device"))
        for path, item, kind in cases:
            with self.subTest(path=path, item=item):
                self.check_refused(path, item, kind)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode), "the FIFO is still a FIFO")
        if null:
            self.assertTrue(stat.S_ISCHR(os.stat(null).st_mode), "the device is still a device")

    def test_a_folder_is_refused_for_what_it_is(self):
        for item in ("Send File...", "Receive File..."):
            with self.subTest(item=item):
                self.check_refused(self.folder, item, "a folder")

    def check_refused(self, path, item, kind):
        status, out, err = self.run_menu(path, item)
        self.assertIn("answer: cancel (%s is %s, not a regular file)\n" % (path, kind), out, err)
        self.assertNotIn("ZTK2 Error", out)
        self.assertNotIn("Stop Sending File", out, "no transfer started")
        self.assertNotIn("Stop Receiving File", out, "no transfer started")
        self.assertEqual((status, err), (0, ""))


class AbsurdNumbers(unittest.TestCase):
    def setUp(self):
        self.peer = one_port_session(self)
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM1", "Variable v = 7; String s = \"old\""), [])

    def test_a_time_out_beyond_the_longest_deadline_waits(self):
        """1e9 s, about 31 years: the deadline 2^31 - 1 ticks ahead, the longest the tick count can
        say, instead of one that wrapped round to the past (error 134 after 0.06 s)."""
        process = self.session.process
        process.stdin.write(b"ZTKRead2/O=1e9 v; print v, V_ZTK\n")
        process.stdin.flush()
        self.assertFalse(select.select([process.stdout], [], [], 0.5)[0], "the read did not wait")
        os.write(self.peer, b"42\r")
        self.assertEqual(self.session.run(), ["42, 1"])

    @unittest.skipIf(tarq.UNDER_WINE, "under Wine: the fault command is tarq's POSIX stand-in's")
    def test_a_write_with_a_time_out_beyond_the_longest_deadline_waits(self):
        self.assertEqual(self.session.run("ZTKOpenPort2 COM1", "fault COM1 writepending -1"), [])
        process = self.session.process
        process.stdin.write(b'ZTKWrite2/O=1e9 "x"\n')
        process.stdin.flush()
        self.assertFalse(select.select([process.stdout], [], [], 0.5)[0], "the write did not wait (error 135?)")
        process.send_signal(signal.SIGINT)  # Ctrl+Break
        self.assertEqual(self.session.run(), ["error -1: User abort."])

    def test_a_count_of_characters_that_is_not_a_whole_number_is_refused(self):
        os.write(self.peer, b"1234,5\r")
        # 0 keeps its meaning: empty items, each counted, nothing read.
        self.assertEqual(self.session.run("ZTKRead2/N=0 s; print s, V_ZTK"), ['"", 1'])
        for count in ("-1", "NaN", "2.5", "1e19", "Inf"):
            with self.subTest(count=count):
                # A line stops at its first failed command: the print comes on a line of its own.
                self.assertEqual(self.session.run("V_ZTK = 9; ZTKRead2/N=%s s" % count, "print s, V_ZTK"),
                                 [E10050, '"", 9'])
        self.assertEqual(self.session.run("ZTKRead2/N=2 s, v; print s, v, V_ZTK"), ['"12", 34, 2'])

    def test_a_large_count_asks_for_memory_only_for_what_comes(self):
        # Each once failed as "error 1: Out of memory." before a byte was read, or took the
        # memory its size names for a few bytes.
        cases = [
            ("String s; ZTKRead2/O=5/N=1e12 s", b"hello,", ['"hello", 1']),
            ("String s; ZTKRead2/O=5/N=4294967297 s", b"x" * 3000 + b"\r", ['"%s", 1' % ("x" * 3000)]),
            ("Make/O/T/N=2 tw; ZTKReadWave2/O=5/N=1e12 tw", b"a,b,", ['{"a", "b"}, 2']),
            ("String s; ZTKReadBinary2/O=5/S=2147483647/T=\"\\r\" s", b"abc\r", ['"abc", 1']),
        ]
        for line, sent, printed in cases:
            with self.subTest(line=line):
                os.write(self.peer, sent)
                name = "tw" if "tw" in line else "s"
                self.assertEqual(self.session.run(line, "print %s, V_ZTK" % name), printed)

    def test_a_string_length_out_of_range_is_refused_with_the_range(self):
        os.write(self.peer, b"abc")
        for length in ("-1", "NaN", "1e12", "2147483648"):
            with self.subTest(length=length):
                self.assertEqual(self.session.run('s = "old"; Variable V_ZTK = 9; ZTKReadBinary2/S=%s s' % length,
                                                  "print s, V_ZTK"), [E10051, '"old", 0'])
        self.assertEqual(self.session.run("ZTKReadBinary2/S=3 s; print s, V_ZTK"), ['"abc", 1'])

    def test_a_buffer_size_out_of_range_is_refused_with_the_range(self):
        for size, error in (("100000001", E10049), ("1e308", E10049),
                            ("-1", "error 10009: Buffer size must be at least 32 bytes")):
            with self.subTest(size=size):
                status, out, err = tarq.run("--devices", self.map.directory, "-c", "ZTKOperationsPort2 COM1",
                                            "-c", "ZTK2 buffer=%s" % size)
                self.assertEqual((status, out, err), (1, error + "\n", BUFFER_HINT))
        self.assertEqual(tarq.run("--devices", self.map.directory, "-c", "ZTKOperationsPort2 COM1",
                                  "-c", "ZTK2 buffer=100000000"), (0, "", ""))


class QuittingWhileAFileIsSent(unittest.TestCase):
    def test_one_line_tells_the_file_and_the_bytes_sent_of_its_size(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        peer = self.map.add("COM1")
        folder = tempfile.mkdtemp(prefix="ztk2-e2e-quit-send-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "long.txt")
        size = 8 * 1024 * 1024  # far more than goes out before the quit
        content = bytes(b"0123456789abcdef"[i % 16] for i in range(256)) * (size // 256)
        with open(path, "wb") as file:
            file.write(content)
        received = bytearray()
        stop = threading.Event()

        def far_end():
            while not stop.is_set():
                if select.select([peer], [], [], 0.02)[0]:
                    try:
                        received.extend(os.read(peer, 65536))
                    except OSError:
                        return

        reader = threading.Thread(target=far_end, daemon=True)
        reader.start()
        session = Session(self.map.directory)
        self.addCleanup(session.close)
        self.assertEqual(session.run("ZTKTerminalPort2 COM1", 'answer file "%s"' % path,
                                     'menu "ZTK2" "Send File..."')[-1], "answer: %s (filter 1)" % path)
        self.assertTrue(wait_for(lambda: len(received) >= 4096), "the send did not begin")
        out, err = session.process.communicate(b"quit\n", timeout=tarq.patience(10))
        time.sleep(0.3)  # what the close let go out reaches the far end
        stop.set()
        reader.join()
        lines = out.decode("latin-1").splitlines()
        self.assertEqual(len(lines), 1, lines)
        prefix = 'ZTK2: sending "%s" stopped as Tarq quit: ' % path
        suffix = " of its %d bytes were sent." % size
        self.assertTrue(lines[0].startswith(prefix) and lines[0].endswith(suffix), lines[0])
        sent = int(lines[0][len(prefix):-len(suffix)])
        self.assertEqual(len(received), sent, "the far end got what the line says")
        self.assertTrue(bytes(received) == content[:sent])
        self.assertEqual((session.process.returncode, err), (0, b""))


class StoppingASendOnAHeldBackLine(unittest.TestCase):
    """At 300 baud with the far end not reading, what was handed over is waited for once: its time
    at the rate plus a second. The close after the stop once waited all over again."""

    # What is held is at most the chunk under way (a pty's own buffer counts as sent): 256 bytes
    # of 10 bits at 300 baud, plus the second of grace.
    BOUND = 256 * 10 / 300 + 1

    def held_send(self):
        """A session whose Send File the line holds back."""
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        self.map.add("COM1")  # nobody reads the far end
        folder = tempfile.mkdtemp(prefix="ztk2-e2e-held-send-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "long.txt")
        with open(path, "wb") as file:
            file.write(b"0123456789abcdef" * 65536)
        trace = os.path.join(folder, "trace.txt")
        session = Session(self.map.directory, "--trace-serial", trace)
        self.addCleanup(session.close)
        session.run("ZTKTerminalPort2 COM1", "ZTK2/P=COM1 baud=300", 'answer file "%s"' % path,
                    'menu "ZTK2" "Send File..."')

        def handed():
            with open(trace, "rb") as file:
                return sum(int(line.split()[3]) for line in file if line.split()[2:3] == [b">"])

        # The line holds the send back once the far end's buffer is full: the count stops.
        sent, still_since = -1, time.monotonic()
        end = time.monotonic() + tarq.patience(20)
        while time.monotonic() - still_since < 1 and time.monotonic() < end:
            now = handed()
            if now != sent:
                sent, still_since = now, time.monotonic()
            time.sleep(0.1)
        self.assertGreater(sent, 0, "the send did not begin")
        self.assertLess(time.monotonic(), end, "the line never held the send back")
        return session

    def stop(self, how):
        session = self.held_send()
        start = time.monotonic()
        if how == "quit":
            session.process.stdin.write(b"quit\n")
            session.process.stdin.flush()
        else:
            session.process.send_signal(signal.SIGTERM)
            if how == "two signals":
                time.sleep(1)
                session.process.send_signal(signal.SIGTERM)
        out, err = session.process.communicate(timeout=tarq.patience(2 * self.BOUND + 10))
        took = time.monotonic() - start
        lines = out.decode("latin-1").splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("were handed to the port; the line had not taken them all.", lines[0])
        return took

    def test_quit_waits_once_for_the_bytes_handed_over(self):
        took = self.stop("quit")
        self.assertLess(took, self.BOUND + 1.5, "waited %.1f s for bytes that need at most %.1f s" % (took, self.BOUND))
        self.assertGreater(took, 1, "the stop did not wait for what it had handed over")

    @tarq.skip_under_wine("Wine ends a Windows program on SIGTERM without telling it; quit takes the same path")
    def test_a_stop_signal_waits_once_and_a_second_one_ends_the_wait(self):
        for how, least, most in (("one signal", 1, self.BOUND + 1.5), ("two signals", 0.9, 2.5)):
            with self.subTest(how=how):
                took = self.stop(how)
                self.assertLess(took, most, "waited %.1f s" % took)
                self.assertGreater(took, least, "the stop did not wait for what it had handed over")


@tarq.skip_under_wine("the device map is tarq's POSIX stand-in's; Windows lists its ports in the registry")
class DeviceMapEntriesThatLeadToNoSerialDevice(unittest.TestCase):
    def test_the_hint_says_the_entry_is_not_a_serial_device(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        plain = os.path.join(self.map.directory, "..", os.path.basename(self.map.directory) + "-plain")
        with open(plain, "w") as file:
            file.write("not a device\n")
        self.addCleanup(os.remove, plain)
        plain = os.path.realpath(plain)
        self.map.link("COM3", plain)
        self.map.link("COM4", "/dev/null")
        self.map.link("COM5", "/nonexistent/ztk2-device")
        map_hint = ": `ports` shows tarq's device map; ZTK2 resetPorts scans again\n"
        cases = [
            ("ZTKOpenPort2 COM3", "COM3 -> %s is not a serial device (a regular file)" % plain),
            ("ZTKOpenPort2 com4", "COM4 -> /dev/null is not a serial device (a mem device)"),
            ("ZTKOpenPort2 COM5", "COM5 -> /nonexistent/ztk2-device is missing"),
        ]
        for line, fault in cases:
            with self.subTest(line=line):
                status, out, err = tarq.run("--devices", self.map.directory, "-c", line)
                self.assertEqual(status, 1)
                self.assertTrue(out.startswith("error 10041: "), out)
                self.assertEqual(err, "hint: " + fault + map_hint)


class HelpForTextReads(unittest.TestCase):
    def test_help_says_a_nul_byte_also_ends_an_item(self):
        status, out, err = tarq.run("-c", "help ZTKRead2")
        self.assertEqual((status, err), (0, ""))
        self.assertIn("a NUL byte always ends an item", " ".join(out.split()))


if __name__ == "__main__":
    unittest.main()
