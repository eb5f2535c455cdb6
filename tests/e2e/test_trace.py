"""The traffic trace (--trace-serial, ZTK2_TRACE): an exchange with an instrument on a pty, read
back from the trace to the exact bytes in both directions, with the port's opens, settings and
closes as lines; and a trace file that cannot be opened, told once while ZTK2 goes on."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import tarq_harness as tarq
from port_peers import PtyMap, Session, wait_for

DATA_LINE = re.compile(r'^(\d+) (\S+) ([<>]) (\d+) ([0-9A-F]*) "(.*)"$')
EVENT_LINE = re.compile(r"^(\d+) (\S+) (?![<>] )(.+)$")
NAMED_ESCAPES = {"r": 0x0D, "n": 0x0A, "t": 0x09, '"': 0x22, "\\": 0x5C}


def unescape(text):
    """The bytes of the trace's text column."""
    out, at = bytearray(), 0
    while at < len(text):
        if text[at] != "\\":
            out.append(ord(text[at]))
            at += 1
        elif text[at + 1] == "x":
            out.append(int(text[at + 2:at + 4], 16))
            at += 4
        else:
            out.append(NAMED_ESCAPES[text[at + 1]])
            at += 2
    return bytes(out)


def parse(trace):
    """The trace as (time, port, kind, payload) tuples: kind '<' or '>' with the chunk's bytes, or
    the event's text with None. Every data line's count, hex and text must agree."""
    entries = []
    for line in trace.splitlines():
        data = DATA_LINE.match(line)
        if data:
            time, port, direction, count, hex_column, text = data.groups()
            chunk = bytes.fromhex(hex_column)
            assert len(chunk) == int(count), line
            assert unescape(text) == chunk, line
            entries.append((int(time), port, direction, chunk))
            continue
        event = EVENT_LINE.match(line)
        assert event, "not a trace line: %r" % line
        entries.append((int(event.group(1)), event.group(2), event.group(3), None))
    return entries


def bytes_of(entries, port, direction):
    return b"".join(payload for _, name, kind, payload in entries if name == port and kind == direction)


def string_literal(data):
    return '"' + "".join("\\x%02X" % byte for byte in data) + '"'


class TracedExchange(unittest.TestCase):
    def setUp(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        self.folder = tempfile.mkdtemp(prefix="ztk2-e2e-trace-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.trace = os.path.join(self.folder, "serial trace.txt")

    def test_the_trace_gives_back_every_byte_both_ways_with_the_port_events_in_order(self):
        master = self.map.add("COM1")
        sent = bytes(range(256)) + b"*IDN?\r\n"
        answer = bytes(reversed(range(256)))
        session = Session(self.map.directory, "--trace-serial", self.trace)
        self.addCleanup(session.close)
        self.assertEqual(session.run(
            "ZTKOperationsPort2 COM1",
            "ZTK2 baud=19200, databits=8, parity=2, stopbits=2, in=0, out=1",
            "ZTKWrite2 " + string_literal(sent)), [])
        received = bytearray()

        def collect():
            try:
                received.extend(os.read(master, 4096))
            except BlockingIOError:
                pass
            return len(received) >= len(sent)

        self.assertTrue(wait_for(collect))
        self.assertEqual(bytes(received), sent)
        os.write(master, answer)
        self.assertEqual(session.run(
            "Make/O/Y=72/N=256 got",
            "ZTKReadBinaryWave2/O=5/TYPE=72 got",
            "print got[0], got[255]",
            "ZTKClosePort2 COM1"), ["255, 0"])
        self.assertEqual(session.close(), 0)

        with open(self.trace, encoding="latin-1") as trace:
            entries = parse(trace.read())
        self.assertEqual(bytes_of(entries, "COM1", ">"), sent)
        self.assertEqual(bytes_of(entries, "COM1", "<"), answer)
        self.assertTrue(entries[0][2].startswith("trace started "))
        self.assertEqual(entries[-1][2], "trace stopped")
        times = [time for time, _, _, _ in entries]
        self.assertEqual(times, sorted(times))
        events = [kind for _, port, kind, payload in entries if port == "COM1" and payload is None]
        self.assertTrue(events[0].startswith("open "), events)
        self.assertEqual(events[-1], "close")
        self.assertIn("settings baud=19200 databits=8 parity=even stopbits=2 in=none out=cts buffer=4096", events)
        # The bytes went out after the settings, and came in before the close.
        order = [kind.split()[0] if payload is None else kind for _, port, kind, payload in entries if port == "COM1"]
        last = lambda kind: len(order) - 1 - order[::-1].index(kind)
        self.assertLess(last("settings"), order.index(">"))
        self.assertLess(last("<"), order.index("close"))

    def test_a_second_session_appends_to_the_same_trace(self):
        self.map.add("COM1")
        for text in ("first", "second"):
            status, _, err = tarq.run("--devices", self.map.directory, "--trace-serial", self.trace,
                                      "-c", "ZTKOperationsPort2 COM1", "-c", 'ZTKWrite2 "%s"' % text)
            self.assertEqual((status, err), (0, ""))
        with open(self.trace, encoding="latin-1") as trace:
            entries = parse(trace.read())
        self.assertEqual(bytes_of(entries, "COM1", ">"), b"firstsecond")
        self.assertEqual(len([kind for _, _, kind, _ in entries if kind.startswith("trace started")]), 2)

    def test_a_trace_file_that_cannot_be_opened_is_told_once_and_the_session_goes_on(self):
        self.map.add("COM1")
        missing = os.path.join(self.folder, "no such folder", "trace.txt")
        status, out, err = tarq.run("--devices", self.map.directory, "--trace-serial", missing,
                                    "-c", "ZTKOperationsPort2 COM1", "-c", 'ZTKWrite2 "still works"', "-c", "print 1")
        self.assertEqual(status, 0)
        self.assertEqual(out.splitlines(), ["1"])
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertRegex(err, r"^tarq: no serial trace: .*trace\.txt cannot be opened for appending \(.+\)\n$")
        self.assertFalse(os.path.exists(os.path.dirname(missing)))


class TraceFromTheEnvironment(unittest.TestCase):
    def setUp(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        self.folder = tempfile.mkdtemp(prefix="ztk2-e2e-trace-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def run_with_trace(self, trace, *commands):
        environment = dict(os.environ, ZTK2_TRACE=trace)
        arguments = ["--prefs", self.folder, "--devices", self.map.directory]
        for command in commands:
            arguments += ["-c", command]
        argv, _ = tarq.command(arguments)
        completed = subprocess.run(argv, capture_output=True, timeout=tarq.patience(30), env=environment)
        return completed.returncode, completed.stdout.decode("latin-1"), completed.stderr.decode("latin-1")

    def test_the_variable_alone_starts_the_trace(self):
        self.map.add("COM1")
        trace = os.path.join(self.folder, "trace.txt")
        status, out, _ = self.run_with_trace(trace, "ZTKOperationsPort2 COM1", 'ZTKWrite2 "x\\r"')
        self.assertEqual((status, out), (0, ""))
        with open(trace, encoding="latin-1") as file:
            self.assertEqual(bytes_of(parse(file.read()), "COM1", ">"), b"x\r")
        if not tarq.UNDER_WINE:  # Windows keeps no POSIX modes: Wine makes the file as its umask says
            self.assertEqual(os.stat(trace).st_mode & 0o777, 0o600)

    @tarq.skip_under_wine("the refusal of a link in the trace file's place is tarq's POSIX stand-in's; this test on "
                          "Linux covers it")
    def test_a_link_in_the_files_place_is_not_followed_and_is_told_once_in_the_history(self):
        self.map.add("COM1")
        target = os.path.join(self.folder, "precious.txt")
        with open(target, "w") as file:
            file.write("keep\n")
        link = os.path.join(self.folder, "trace.txt")
        os.symlink(target, link)
        status, out, _ = self.run_with_trace(link, "ZTKOperationsPort2 COM1", 'ZTKWrite2 "x"', "print 1")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(lines[-1], "1")
        self.assertEqual(len(lines), 2, out)
        self.assertRegex(lines[0], r"^ZTK2: no traffic trace: .*trace\.txt cannot be opened for appending \(.+\)\.$")
        with open(target) as file:
            self.assertEqual(file.read(), "keep\n")


if __name__ == "__main__":
    unittest.main()
