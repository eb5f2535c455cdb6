"""Hang-ups and faults on pseudo-terminal pairs: the far end hangs up in the middle of a read, the
device disappears between two operations, a write under hardware handshake never completes. Each
must end with an error code or a clean stop, never a crash or a hang, and the port must work again
once it is reopened on a fresh device. A read on a line that hangs up ends at once with the
failure, deadline or not, keeping what it took. In the real-driver guest the hang-up is the USB
adapter's unplug, and the fresh device the adapter plugged back in (port_peers.PtyMap.hang_up)."""
import os
import re
import select
import signal
import struct
import tempfile
import time
import unittest
import shutil

import tarq_harness as tarq
from port_peers import PtyMap, Session, wait_for

E135 = "error 135: Timed out while writing."
ABORT = "error -1: User abort."
# A failed device: a Windows error, as the host reports one (31 on POSIX; under Wine 1, or 109
# when the pending read the hang-up ends breaks).
DEVICE_FAILED = re.compile(r"^error 100\d{3}: Windows error \d+(\.|: .+)$")
# What the library says once when it lets go of a device that went away.
WENT_AWAY = re.compile(r"^COM1( \(.+\))? went away: unplugged or switched off\?$")


def settings_record(port, output_handshake):
    """A saved settings record that selects `port` for the operations and sets its output
    handshake (0 none, 1 CTS, 2 XON/XOFF)."""
    header = bytearray(594)
    struct.pack_into("<hh", header, 0, 4, 0)
    header[6:6 + len(port)] = port.encode()
    struct.pack_into("<h", header, 592, 1)
    block = bytearray(856)
    for at in (0, 256, 512):
        block[at:at + len(port)] = port.encode()
    # baud index, parity, two stop bits, eight data bits, echo, in, out, terminal EOL, selected
    struct.pack_into("<9h", block, 770, 5, 0, 0, 1, 0, 0, output_handshake, 0, 0)
    struct.pack_into("<i", block, 788, 4096)
    return bytes(header + block)


class HangUpTest(unittest.TestCase):
    preferences = None  # bytes of ztk2.prefs, when the session starts with stored settings

    def setUp(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        self.peer = self.map.add("COM1")
        arguments = []
        if self.preferences is not None:
            directory = tempfile.mkdtemp(prefix="ztk2-e2e-prefs-")
            self.addCleanup(shutil.rmtree, directory, True)
            with open(os.path.join(directory, "ztk2.prefs"), "wb") as file:
                file.write(self.preferences)
            arguments = ["--prefs", directory]
        self.session = Session(self.map.directory, *arguments)
        self.addCleanup(self.session.close)
        # Opened now: opening empties the line, which would take the bytes a test sends.
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])

    def run_lines(self, *lines, timeout=10.0):
        return self.session.run(*lines, timeout=timeout)

    def start_line(self, line):
        """Types a line without waiting for it to finish."""
        self.session.process.stdin.write((line + "\n").encode("latin-1"))
        self.session.process.stdin.flush()

    def send_and_wait_taken(self, data):
        """The far end sends; returns once the library has taken every byte off the line."""
        os.write(self.peer, data)
        # The pty hands the bytes over a moment later; then the library takes them.
        wait_for(lambda: self.map.queued("COM1") > 0, timeout=0.2)
        self.assertTrue(wait_for(lambda: self.map.queued("COM1") == 0), "the library did not read")

    def hang_up(self):
        """The far end closes (in the real-driver guest: the adapter is unplugged): the device
        reads end of file and fails writes from now on."""
        self.map.hang_up("COM1")

    def new_device(self):
        """Unplugs whatever COM1 was and enters a fresh device under the name."""
        self.peer = self.map.replace("COM1")

    def receive(self, count, timeout=2.0):
        data = b""
        end = time.monotonic() + timeout
        while len(data) < count and time.monotonic() < end:
            readable, _, _ = select.select([self.peer], [], [], 0.02)
            if readable:
                data += os.read(self.peer, count - len(data))
        return data

    def assertUsableAfterReopening(self):
        """Closing the port and opening it on a fresh device gives a working line both ways."""
        self.new_device()
        self.assertEqual(self.run_lines("ZTKClosePort2 COM1", "ZTKOpenPort2 COM1"), [])
        os.write(self.peer, b"42\r")
        self.assertEqual(self.run_lines("Variable n", "ZTKRead2/O=2 n", "print n, V_ZTK",
                                        'ZTKWrite2/O=2 "back\\r"'), ["42, 1"])
        self.assertEqual(self.receive(5), b"back\r")


class ReadHangUps(HangUpTest):
    def assertEndsWithTheFailure(self, *lines):
        """The read under way ends with the device's failure well before any deadline, after the
        notice that the device went away; then the lines run. Their output."""
        start = time.monotonic()
        printed = self.run_lines(*lines, timeout=2.5)
        self.assertLess(time.monotonic() - start, 2.5)
        self.assertRegex(printed[0], WENT_AWAY)
        self.assertRegex(printed[1], DEVICE_FAILED)
        return printed[2:]

    def test_far_end_closing_during_a_read_ends_it_with_the_failure_whatever_the_deadline(self):
        for flags in ("/O=3", "", "/O=3/Q"):
            with self.subTest(flags=flags):
                self.start_line("String s1; ZTKRead2%s s1" % flags)
                self.send_and_wait_taken(b"partial")
                self.hang_up()
                self.assertEqual(self.assertEndsWithTheFailure("print s1, V_ZTK"), ['"partial", 0'])
                self.assertUsableAfterReopening()

    def test_far_end_closing_during_a_read_of_numbers_counts_the_items_taken(self):
        self.start_line("Variable a; Variable b; Variable c; ZTKRead2 a, b, c")
        self.send_and_wait_taken(b"1,2,")
        self.hang_up()
        self.assertEqual(self.assertEndsWithTheFailure("print a, b, V_ZTK"), ["1, 2, 2"])
        self.assertUsableAfterReopening()

    def test_far_end_closing_during_a_binary_wave_read_keeps_what_came(self):
        # A small wave waits byte by byte through the input buffer, a large one in one read for
        # all it needs: both keep the bytes that came before the far end went.
        for points in (1000, 3000):
            with self.subTest(points=points):
                self.assertEqual(self.run_lines("Make/O/Y=72/N=%d w = 0" % points), [])
                self.start_line("ZTKReadBinaryWave2 w")
                self.send_and_wait_taken(bytes(range(1, 201)))
                self.hang_up()
                self.assertEqual(self.assertEndsWithTheFailure("print V_ZTK, w[0], w[199], w[200]"), ["0, 1, 200, 0"])
                self.assertUsableAfterReopening()

    def test_ctrl_break_still_ends_a_read_on_a_live_line(self):
        # The port's reader takes in what comes whether a read runs or not, and a Ctrl+Break that
        # comes before the read has started was meant for no command. With a queue of 32 bytes
        # that the first 32 fill, the rest stays on the line until the read takes from the queue:
        # once the line is empty, the read is under way.
        self.assertEqual(self.run_lines("ZTK2 buffer=32"), [])
        sent = b"0123456789abcdefghijklmnopqrstuv" + b"partial"
        self.start_line("String s1; ZTKRead2 s1")
        self.send_and_wait_taken(sent)
        self.session.process.send_signal(signal.SIGINT)  # tarq's Ctrl+Break
        self.assertEqual(self.run_lines("print V_ZTK"), [ABORT, "0"])
        # The port's reader thread has the bytes; what the read had not taken from it when the
        # break came stays for the next read, in order. (Under Wine no one reads the line until
        # the next read starts.)
        os.write(self.peer, b"\r")
        printed = self.run_lines("String s2; ZTKRead2/O=5 s2", "print s1, s2")
        self.assertRegex(printed[0], r'^"(.*)", "(.*)"$')
        self.assertEqual("".join(re.match(r'^"(.*)", "(.*)"$', printed[0]).groups()), sent.decode(), printed)


class VanishingDevice(HangUpTest):
    def test_device_gone_between_two_operations(self):
        self.assertEqual(self.run_lines('ZTKWrite2 "a"'), [])
        self.assertEqual(self.receive(1), b"a")
        self.hang_up()
        os.unlink(os.path.join(self.map.directory, "COM1"))
        lines = self.run_lines('ZTKWrite2/O=0.5 "b"', "print V_ZTK")
        self.assertEqual(len(lines), 3, lines)
        self.assertRegex(lines[0], WENT_AWAY)
        self.assertRegex(lines[1], r"^error \d+: ")
        self.assertEqual(lines[2], "0")
        # Closed, the gone device cannot be opened again until one is plugged in under the name.
        closing = self.run_lines("ZTKClosePort2 COM1")
        self.assertTrue(all(line.startswith("error ") for line in closing), closing)
        opening = self.run_lines('ZTKWrite2/O=0.5 "c"')
        self.assertEqual(len(opening), 1, opening)
        self.assertRegex(opening[0], r"^error \d+: ")
        self.assertUsableAfterReopening()


@tarq.skip_under_wine("a pty under Wine has no CTS line to hold a write up, and the fault command needs tarq's "
                      "POSIX stand-in; this test on Linux and the unit test "
                      "PortsTest.AWriteThatStaysPendingIsPolledToCompletion cover it")
class StalledWrites(HangUpTest):
    preferences = settings_record("COM1", output_handshake=1)

    def test_write_that_never_completes_under_hardware_handshake_times_out(self):
        self.assertEqual(self.run_lines("Make/Y=72/N=300000 big = 7", "fault COM1 cts 0"), [])
        # The far end reads nothing: the line fills and the write cannot finish.
        self.assertEqual(self.run_lines("ZTKWriteBinaryWave2/O=0.5 big", "print V_ZTK"), [E135, "0"])
        # A write the device holds pending for good.
        self.assertEqual(self.run_lines("fault COM1 writepending -1", 'ZTKWrite2/O=0.2 "x"', "print V_ZTK"),
                         [E135, "0"])
        self.assertEqual(self.run_lines("fault clear"), [])
        while self.receive(65536, timeout=0.2):
            pass
        self.assertEqual(self.run_lines('ZTKWrite2/O=2 "ok"'), [])
        self.assertEqual(self.receive(2), b"ok")
        self.assertUsableAfterReopening()


class TransferHangUps(HangUpTest):
    """The far end hangs up while the terminal sends a file and while it captures one."""

    def setUp(self):
        super().setUp()
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-transfer-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.run_lines('menu "Terminal Port" "COM1"')

    def transfer_items(self):
        # A moment of idle time first: tarq sends idle messages only while its input is quiet, and
        # a caller that asks again every few milliseconds would leave the transfer none to stop in.
        menu = self.run_lines("wait 0.05", "menu")
        return [line.strip() for line in menu if line.strip()[:3] in ("8 S", "9 R", "9 S")]

    @tarq.skip_under_wine("a write to a pty whose far end closed can stay pending for ever there while the "
                          "status query still answers (2 of 3 runs, before and after the waits changed), so "
                          "nothing tells the send; the stop on a failed device is shown here on Linux and by "
                          "PortsTest.AFailedDeviceEndsAWaitingWriteWithItsFailure")
    def test_far_end_closing_during_a_file_send_stops_the_send(self):
        path = os.path.join(self.directory, "out.bin")
        with open(path, "wb") as file:
            file.write(os.urandom(200_000))
        self.run_lines('answer file "%s"' % path, 'menu "ZTK2" "Send File..."')
        self.assertEqual(len(self.receive(1000)), 1000, "the send has begun")
        self.hang_up()
        self.assertTrue(wait_for(lambda: "8 Send File..." in self.transfer_items(), timeout=5),
                        "the send did not stop: %r" % self.transfer_items())
        self.assertUsableAfterReopening()

    def test_far_end_closing_during_a_capture_stops_it_and_keeps_what_came(self):
        path = os.path.join(self.directory, "capture.bin")
        self.run_lines('answer file "%s"' % path, 'menu "ZTK2" "Receive File..."')
        self.send_and_wait_taken(b"before the hang-up\r\n")
        self.hang_up()
        self.assertTrue(wait_for(lambda: "9 Receive File..." in self.transfer_items(), timeout=5),
                        "the capture did not stop: %r" % self.transfer_items())
        with open(path, "rb") as file:
            self.assertEqual(file.read(), b"before the hang-up\r\n")
        self.assertUsableAfterReopening()


if __name__ == "__main__":
    unittest.main()
