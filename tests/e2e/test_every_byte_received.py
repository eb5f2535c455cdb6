"""What an instrument sends reaches the user whole, with the port's default settings, on
pseudo-terminal pairs played as a pySerial instrument plays them (each answer one write, as fast as
the line takes it): a burst that arrives before the read starts, an answer captured with "Receive
File...", and the answers to a file of commands sent with "Send File...". (A long answer read by
ZTKReadWave2 as it comes: test_text_io's two hundred thousand numbers.)"""
import os
import select
import shutil
import tempfile
import threading
import time
import unittest

import tarq_harness as tarq
from port_peers import PtyMap, Session, wait_for, write_all


def pattern(size):
    return bytes((i * 7 + i // 251) & 0xFF for i in range(size))


class EveryByteReceived(unittest.TestCase):
    def setUp(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        self.far = self.map.add("COM1")
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-received-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.session = Session(self.map.directory)
        self.addCleanup(self.session.close)

    def run_lines(self, *lines, timeout=10.0):
        return self.session.run(*lines, timeout=timeout)

    def send(self, data):
        return write_all(self.far, data, 30.0)

    def in_background(self, work, *arguments):
        """Runs the instrument's side on a thread of its own; the test ends it by joining it."""
        result = {}
        thread = threading.Thread(target=lambda: result.setdefault("value", work(*arguments)))
        thread.start()
        self.addCleanup(thread.join)
        return lambda: (thread.join(), result.get("value"))[1]

    def test_a_burst_that_arrives_before_the_read_starts_is_read_whole(self):
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        data = pattern(30000)
        sent = self.in_background(self.send, data)
        time.sleep(0.5)  # as much as the line takes has arrived
        lines = self.run_lines("Make/O/Y=72/N=30000 got", "ZTKReadBinaryWave2/O=10/TYPE=72 got", "print V_ZTK",
                               "print got", "ZTKGetStatus2 0, 1, 0", "print V_ZTK", timeout=60)
        self.assertTrue(sent(), "the line did not take everything")
        self.assertEqual(lines[0], "1")  # one wave filled
        self.assertTrue(bytes(int(value) for value in lines[1].strip("{}").split(", ")) == data)
        self.assertEqual(lines[2], "0", "no line errors")

    def test_a_long_answer_is_captured_whole(self):
        path = os.path.join(self.directory, "answer.txt")
        self.run_lines('menu "Terminal Port" "COM1"', 'answer file "%s"' % path, 'menu "ZTK2" "Receive File..."')
        lines = b"".join(b"%05d,%s\r\n" % (i, b"x" * (i % 40)) for i in range(960))
        data = lines[:26670]
        self.assertTrue(self.send(data), "the line did not take everything")
        self.assertTrue(wait_for(lambda: os.path.getsize(path) == len(data), 20), os.path.getsize(path))
        self.assertNotIn("== ZTK2 Error ==", self.run_lines('menu "ZTK2" "Stop Receiving File"'))
        with open(path, "rb") as file:
            self.assertTrue(file.read() == data, "the file holds the answer as it came")

    def answer_commands(self, count):
        """The instrument answers each command line it gets; the number of answers given."""
        pending, answered = b"", 0
        end = time.monotonic() + tarq.patience(30)
        while answered < count and time.monotonic() < end:
            if not select.select([self.far], [], [], 0.05)[0]:
                continue
            pending += os.read(self.far, 65536)
            while b"\r" in pending:
                command, pending = pending.split(b"\r", 1)
                if self.send(b"answer to %s\r\n" % command):
                    answered += 1
        return answered

    def test_the_answers_to_a_file_of_commands_all_show_in_the_window(self):
        path = os.path.join(self.directory, "commands.txt")
        with open(path, "wb") as file:
            file.write(b"".join(b"MEAS%d?\r" % i for i in range(200)))
        answered = self.in_background(self.answer_commands, 200)
        self.run_lines('menu "Terminal Port" "COM1"', 'answer file "%s"' % path, 'menu "ZTK2" "Send File..."')
        self.assertEqual(answered(), 200)
        text = self.run_lines('wait 20 until "answer to MEAS199?\\r"', "window text", timeout=30)[-1]
        self.assertEqual(text.strip('"').split("\\r"), ["answer to MEAS%d?" % i for i in range(200)] + [""])


if __name__ == "__main__":
    unittest.main()
