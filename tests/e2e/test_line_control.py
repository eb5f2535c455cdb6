"""The modem lines and the break typed into tarq against pseudo-terminal pairs, which have no modem
lines: each keyword that would set one is refused at once with words that name the port; a
handshake's own line and bad values are refused before the device is asked; what is kept for the
line's close reaches the kernel. What the lines do on real devices is tested in the real-driver
guest (tests/real_drivers)."""
import fcntl
import re
import struct
import termios
import time
import unittest

import tarq_harness as tarq
from port_peers import PtyMap, Session

TCGETS2 = 0x802C542A  # _IOR('T', 0x2A, struct termios2)

NO_LINES = "error 10054: The port has no modem lines: DTR, RTS and break cannot be set, nor DSR, DCD and RI read."
# The port and, on POSIX, its device path; under Wine the device is a kernel object's name
# (\Device\Serial0), which no Windows user knows, so the port is named alone.
PORT = r"COM1" if tarq.UNDER_WINE else r"COM1 \(.+\)"
NAMED = re.compile(r"^" + PORT + r" has no modem lines: its device cannot set DTR or RTS, send a break or show DSR, "
                   r"DCD and RI \(a pseudo-terminal or a virtual port\)\.$")
NO_BREAK = "error 10058: The port's device cannot send a break."
NAMED_NO_BREAK = re.compile(r"^" + PORT + r" cannot send a break: its device offers none \(a pseudo-terminal, a virtual "
                            r"port, or a USB adapter without one\)\.$")


class LineControl(unittest.TestCase):
    def setUp(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        self.map.add("COM1")
        self.session = Session(self.map.directory)
        self.addCleanup(self.session.close)
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])

    def test_a_pty_refuses_each_line_at_once_naming_the_port(self):
        cases = [("ZTK2 setDTR=1", NAMED, NO_LINES), ("ZTK2 setRTS=0", NAMED, NO_LINES),
                 ("ZTK2 pulseDTR=5000", NAMED, NO_LINES), ("ZTK2 pulseRTS=5000", NAMED, NO_LINES)]
        if tarq.UNDER_WINE:
            # Wine's SetCommBreak reaches the pty (TIOCSBRK), which takes it, to nowhere: Wine says
            # it was sent. The stand-in refuses it, as nothing is sent.
            self.assertEqual(self.session.run("ZTK2 sendBreak=50"), [])
        else:
            cases.append(("ZTK2 sendBreak=5000", NAMED_NO_BREAK, NO_BREAK))
        for command, words, error in cases:
            with self.subTest(command):
                start = time.monotonic()
                lines = self.session.run(command)
                self.assertLess(time.monotonic() - start, tarq.patience(2.0), "not after the pulse")
                self.assertEqual(len(lines), 2, lines)
                self.assertRegex(lines[0], words)
                self.assertEqual(lines[1], error)

    def test_reading_the_lines_of_a_pty(self):
        # Wine answers GetCommModemStatus on a pty with error 50, as Windows for a port without
        # lines; the stand-in answers them all off, as ZTKGetStatus2's CTS has always read, and its
        # properties say that the lines are absent. Either way the lines are refused in words.
        lines = self.session.run("ZTKGetModemLines2")
        self.assertEqual(len(lines), 2, lines)
        self.assertRegex(lines[0], NAMED)
        self.assertEqual(lines[1], NO_LINES)

    def test_refusals_before_the_device_is_asked(self):
        cases = [
            ("ZTK2 out=1, setRTS=0", "error 10052: RTS is run by the CTS handshake (out=1): turn it off (ZTK2 out=0) "
                                     "to set RTS."),
            ("ZTK2 pulseRTS=10", "error 10052: RTS is run by the CTS handshake (out=1): turn it off (ZTK2 out=0) to "
                                 "set RTS."),
            ("ZTK2 in=1, out=0, setDTR=0", "error 10053: DTR is run by the DTR handshake (in=1): turn it off (ZTK2 "
                                           "in=0) to set DTR."),
            ("ZTK2 in=0, setDTR=2", "error 10056: A line is set with 0 (off) or 1 (on)."),
            ("ZTK2 pulseDTR=0", "error 10055: A line pulse or break lasts from 1 to 60000 milliseconds."),
            ("ZTK2 sendBreak=60001", "error 10055: A line pulse or break lasts from 1 to 60000 milliseconds."),
        ]
        self.assertEqual(self.session.run(*(command for command, _ in cases)), [text for _, text in cases])

    def test_hupcl_reaches_the_line(self):
        if tarq.UNDER_WINE:
            # Windows' drivers drop DTR and RTS at every close, and no call keeps them up.
            self.assertEqual(self.session.run("ZTK2 hupcl=0", "ZTK2 hupcl=1"),
                             ["error 10057: This system drops DTR and RTS when a port closes: they cannot be kept up "
                              "(hupcl=0)."])
            return
        for value in (0, 1, 0):
            self.assertEqual(self.session.run("ZTK2 hupcl=%d" % value), [])
            raw = fcntl.ioctl(self.map.slaves["COM1"], TCGETS2, bytes(44))
            self.assertEqual(bool(struct.unpack("<IIII", raw[:16])[2] & termios.HUPCL), bool(value))


if __name__ == "__main__":
    unittest.main()
