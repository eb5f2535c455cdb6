"""Transfers whose file fails them, on pseudo-terminal pairs: a capture into a small file system
that fills up, a capture in a host that is killed, a file made shorter while it is sent. The user
is told in an alert that names the file, the reason and the count, and no received byte falls
between the file and the window."""
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import unittest

import tarq_harness as tarq
from port_peers import PtyMap, Session, wait_for, write_all

ALERT_END = "answer: OK (the default; no answer was queued)"


def letters(size):
    """Bytes that the window shows as they are and that print without escapes."""
    alphabet = b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    return bytes(alphabet[(i * 7 + i // 61) % len(alphabet)] for i in range(size))


def read_file(path):
    with open(path, "rb") as file:
        return file.read()


class TransferFailureTest(unittest.TestCase):
    def setUp(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        self.peer = self.map.add("COM1")
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-transfer-failures-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.session = Session(self.map.directory)
        self.addCleanup(self.session.close)
        self.assertEqual(self.run_lines('menu "Terminal Port" "COM1"'), [])

    def run_lines(self, *lines, timeout=10.0):
        return self.session.run(*lines, timeout=timeout)

    def send(self, data):
        """The far end sends all of `data` as fast as the line takes it."""
        self.assertTrue(write_all(self.peer, data), "the line did not take everything")

    def receive_all(self, quiet=0.3):
        data = b""
        while select.select([self.peer], [], [], quiet)[0]:
            data += os.read(self.peer, 65536)
        return data


class CaptureIntoAFullFileSystem(TransferFailureTest):
    def setUp(self):
        super().setUp()
        self.mount = os.path.join(self.directory, "small")
        os.mkdir(self.mount)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", self.mount], capture_output=True)
        if mounted.returncode != 0:
            self.skipTest("cannot mount a 64 KB tmpfs (needs root): %s" % mounted.stderr.decode().strip())
        self.addCleanup(subprocess.run, ["umount", self.mount], capture_output=True)

    def test_the_alert_names_the_file_and_every_byte_is_in_the_file_or_the_window(self):
        path = os.path.join(self.mount, "capture.txt")
        self.assertEqual(self.run_lines('answer file "%s"' % path, 'menu "ZTK2" "Receive File..."')[-1],
                         "answer: %s (filter 1)" % path)
        sent = letters(200 * 1024 - 7) + b"..end.."  # the end, where the pattern has no dots
        self.send(sent)
        lines = self.run_lines('wait 20 until "..end.."', "window text", timeout=30)
        alert = lines[:-1]  # the window's text is too long to show when something is wrong
        self.assertEqual(alert, ["== ZTK2 Error ==",
                                 'Receiving into "%s" has stopped: the file could not be written (No space left on '
                                 "device). It holds the 65536 bytes written to it; what arrives now shows in the "
                                 "window." % path, "[ OK ]", ALERT_END])
        captured = read_file(path)
        self.assertEqual(len(captured), 65536)
        self.assertTrue(captured == sent[:65536], "the file holds the first bytes as they came")
        window = lines[-1][1:-1].encode()
        self.assertEqual(len(window), len(sent) - 65536, "the window holds all the rest")
        self.assertTrue(window == sent[65536:], "the window holds the rest as it came")
        self.assertIn("9 Receive File...", [line.strip() for line in self.run_lines("menu")])


class CaptureInAKilledHost(TransferFailureTest):
    def test_every_byte_taken_is_in_the_file(self):
        path = os.path.join(self.directory, "capture.bin")
        self.run_lines('answer file "%s"' % path, 'menu "ZTK2" "Receive File..."')
        sent = letters(10000)
        self.send(sent)
        self.assertTrue(wait_for(lambda: self.map.queued("COM1") == 0), "the library did not read")
        self.assertTrue(wait_for(lambda: os.path.getsize(path) == len(sent)), "the capture reached the file")
        self.session.process.send_signal(signal.SIGKILL)
        self.session.process.wait()
        self.assertEqual(read_file(path), sent)


class SendOfAFileMadeShorter(TransferFailureTest):
    def test_the_send_stops_with_an_alert_that_says_how_far_it_got(self):
        path = os.path.join(self.directory, "out.txt")
        with open(path, "wb") as file:
            file.write(letters(102400))
        self.run_lines('answer file "%s"' % path, 'menu "ZTK2" "Send File..."')
        received = b""
        while len(received) < 4096:
            if select.select([self.peer], [], [], 2)[0]:
                received += os.read(self.peer, 65536)
            else:
                self.fail("the send did not begin")
        os.truncate(path, 10000)
        received += self.receive_all()
        lines = self.run_lines("menu")
        self.assertIn("== ZTK2 Error ==", lines)
        pattern = (r'^Sending "%s" has stopped: the file could not be read \(it ended early: it has been made shorter '
                   r"since the sending began\)\. (\d+) of its 102400 bytes were sent\.$" % re.escape(path))
        reports = [re.match(pattern, line) for line in lines if re.match(pattern, line)]
        self.assertEqual(len(reports), 1, lines)
        sent = int(reports[0].group(1))
        self.assertLessEqual(sent, 10000)
        self.assertGreaterEqual(sent, len(received))
        self.assertTrue(received == letters(sent)[:len(received)])
        self.assertIn("8 Send File...", [line.strip() for line in lines])


if __name__ == "__main__":
    unittest.main()
