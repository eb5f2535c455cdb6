"""What tarq reports written reaches the instrument, however late the instrument reads it: closing
the port, quitting tarq and new line settings each let the line drain first instead of purging
what the far end has not read yet. Also run through Tarq64.exe under
Wine, whose purge takes back from a pty what its far end has not read."""
import os
import select
import threading
import time
import unittest

from port_peers import one_port_session

SIZE = 102_400


class LateReader:
    """The instrument's end of the line: reads at its own pace (1 KiB every 20 ms, about 50 KB/s)
    once started, and keeps every byte. Slower than tarq writes, so the line holds bytes the far
    end has not read whenever a write or a send ends."""

    def __init__(self, fd):
        self.fd = fd
        self.data = bytearray()
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        self.thread.start()
        return self

    def _run(self):
        while not self.stopping:
            readable, _, _ = select.select([self.fd], [], [], 0.02)
            if readable:
                try:
                    self.data += os.read(self.fd, 1024)
                except OSError:
                    return  # the library's end is closed and nothing is left
                time.sleep(0.02)

    def received(self, count, timeout=10.0):
        """What came, once `count` bytes have come or nothing more came for a second."""
        end = time.monotonic() + timeout
        last, quiet_since = len(self.data), time.monotonic()
        while len(self.data) < count and time.monotonic() < end and time.monotonic() - quiet_since < 1.0:
            time.sleep(0.01)
            if len(self.data) != last:
                last, quiet_since = len(self.data), time.monotonic()
        return bytes(self.data)

    def stop(self):
        self.stopping = True
        if self.thread.is_alive():
            self.thread.join()


class DrainTest(unittest.TestCase):
    def setUp(self):
        self.peer = one_port_session(self)
        self.reader = LateReader(self.peer)
        self.addCleanup(self.reader.stop)
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1",
                                          "Make/Y=72/N=%d big = 7" % SIZE), [])

    def test_a_close_right_after_a_write_loses_nothing(self):
        self.reader.start()
        self.assertEqual(self.session.run("ZTKWriteBinaryWave2 big", "ZTKClosePort2 COM1", "print V_ZTK"), ["1"])
        self.assertEqual(self.reader.received(SIZE), bytes([7]) * SIZE)

    def test_quitting_right_after_a_write_loses_nothing(self):
        self.reader.start()
        self.assertEqual(self.session.run("ZTKWriteBinaryWave2 big"), [])
        self.assertEqual(self.session.close(), 0)
        self.assertEqual(self.reader.received(SIZE), bytes([7]) * SIZE)

    def test_what_was_written_before_a_change_of_rate_is_sent_at_the_old_rate(self):
        # An instrument sent data, then told to change its rate; then ours changes. It reads
        # only after the change.
        self.assertEqual(self.session.run("Make/O/Y=72/N=8000 big = 7", "ZTKWriteBinaryWave2 big",
                                          'ZTKWrite2 "SET BAUD 19200\\r"', "ZTK2 baud=19200"), [])
        self.reader.start()
        expected = bytes([7]) * 8000 + b"SET BAUD 19200\r"
        self.assertEqual(self.reader.received(len(expected)), expected)

    def test_quitting_once_a_file_send_has_finished_loses_nothing(self):
        # A file the line holds whole: the menu shows "Send File..." again once its last chunk is
        # handed to the system, though the instrument has read none of it yet.
        path = os.path.join(self.map.directory, "..", "send.bin")
        sent = bytes((i * 7 + i // 251) & 0xFF for i in range(8000))
        with open(path, "wb") as file:
            file.write(sent)
        self.addCleanup(os.remove, path)
        self.session.run('menu "Terminal Port" "COM1"', 'answer file "%s"' % path, 'menu "ZTK2" "Send File..."')
        end = time.monotonic() + 30
        while "8 Send File..." not in [line.strip() for line in self.session.run("menu")]:
            self.assertLess(time.monotonic(), end, "the send never finished")
            time.sleep(0.05)
        self.reader.start()
        self.assertEqual(self.session.close(), 0)
        self.assertTrue(self.reader.received(len(sent)) == sent,
                        "%d of %d bytes came" % (len(self.reader.data), len(sent)))

if __name__ == "__main__":
    unittest.main()
