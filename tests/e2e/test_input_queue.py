"""The input queue a port keeps as a Windows driver does, of the size the `buffer` setting asks for:
the far end writes while nobody reads, without being held back, and a later read gets every byte
in order; more than the queue holds waits in the line, which holds the far end back, and follows
when the queue has room: nothing is lost and no overrun is reported."""
import os
import select
import threading
import time
import unittest

import tarq_harness as tarq
from port_peers import one_port_session, wait_for


def pattern(size):
    return bytes((i * 7 + i // 251) & 0xFF for i in range(size))


def send_without_being_held_back(master, data, patience=0.5):
    """Writes without blocking, waiting for room at most `patience` seconds between two writes
    that moved something: the number of bytes written."""
    done, last_move = 0, time.monotonic()
    while done < len(data) and time.monotonic() - last_move < patience:
        try:
            done += os.write(master, data[done:])
            last_move = time.monotonic()
        except BlockingIOError:
            select.select([], [master], [], 0.005)
    return done


@tarq.skip_under_wine("Wine's serial layer keeps no queue of its own over a pty, so there the pty holds "
                      "the far end back once it is full")
class InputQueue(unittest.TestCase):
    def setUp(self):
        self.master = one_port_session(self)

    def taken_in(self):
        """True once the port's reader has taken everything from the kernel (the count that
        ZTKGetStatus2 0, 0, 0 gives is only what one read of the port layer holds)."""
        return wait_for(lambda: self.map.queued("COM1") == 0)

    def read_bytes(self, count):
        lines = self.session.run("Make/O/Y=72/N=%d got" % count, "ZTKReadBinaryWave2/O=5/TYPE=72 got",
                                 "print V_ZTK", "print got")
        self.assertEqual(lines[0], "1")  # one wave filled
        return bytes(int(value) for value in lines[1].strip("{}").split(", "))

    def test_what_arrives_while_nobody_reads_waits_in_a_queue_of_the_buffer_size(self):
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM1", "ZTK2 buffer=100000",
                                          "ZTKOpenPort2 COM1"), [])
        sent = pattern(100000)
        self.assertEqual(send_without_being_held_back(self.master, sent), len(sent))
        self.assertTrue(self.taken_in())
        self.assertEqual(self.session.run("ZTKGetStatus2 0, 1, 0", "print V_ZTK"), ["0"])
        self.assertEqual(self.read_bytes(len(sent)), sent)
        self.assertEqual(self.session.run("ZTKGetStatus2 0, 0, 0", "print V_ZTK"), ["0"])

    def test_more_than_the_queue_holds_waits_in_the_line_and_follows_in_order(self):
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM1", "ZTK2 buffer=5000",
                                          "ZTKOpenPort2 COM1"), [])
        # Well past the queue and all a USB adapter's chain holds before it throttles: 31 to 39 KB
        # were measured in cdc_acm's receive requests, the tty layer and g_serial's send buffer.
        sent = pattern(100000)
        first = send_without_being_held_back(self.master, sent, patience=0.2)
        self.assertLess(first, len(sent), "the far end is held back")
        rest = threading.Thread(target=send_without_being_held_back, args=(self.master, sent[first:], 5))
        rest.start()
        got = self.read_bytes(len(sent))
        rest.join()
        self.assertTrue(got == sent)
        self.assertEqual(self.session.run("ZTKGetStatus2 0, 1, 0", "print V_ZTK"), ["0"], "no overrun")


if __name__ == "__main__":
    unittest.main()
