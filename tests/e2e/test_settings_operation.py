"""ZTK2 typed into tarq against pseudo-terminal pairs: what reaches the line (the termios the kernel
holds for the library's end), what a setting does to bytes waiting on the port, the /P port and
the channel numbers, resetting the ports, and the refusals with their texts."""
import fcntl
import os
import struct
import termios
import unittest

import tarq_harness as tarq
from port_peers import PtyMap, Session, wait_for

TCGETS2 = 0x802C542A  # _IOR('T', 0x2A, struct termios2)

ERRORS = {
    10002: "Invalid baud rate",
    10003: "Data bits must be 7 or 8",
    10004: "Stop bits must be 1 or 2",
    10005: "Parity is 0 for none, 1 for odd, 2 for even",
    10006: "Handshake is 0 for none, 1 for CTS, 2 for XON/XOFF",
    10007: "Echo is 0 for off, 1 for on",
    10008: "Port is 0 for modem, 1 for printer",
    10009: "Buffer size must be at least 32 bytes",
    10035: "No port is selected for command line operations. Commands will not work until you select a port.",
    10037: "Expected the name of an installed port (such as Printer, Modem, COM1, COM2).",
    10039: "The specified port is not available on this machine.",
    10040: "Expect 0 (CR), 1 (LF), or 2 (CRLF) for terminalEOL.",
}


def error(code):
    return f"error {code}: {ERRORS[code]}"


class Line:
    """The settings of a pty as the kernel holds them."""

    def __init__(self, fd):
        raw = fcntl.ioctl(fd, TCGETS2, bytes(44))
        self.iflag, _, self.cflag, _, _, _, _, self.rate = struct.unpack("<IIIIB19sII", raw)

    def flags(self):
        """The flags the settings operation decides on that survive on a pty."""
        return {"PARODD": bool(self.cflag & termios.PARODD), "CSTOPB": bool(self.cflag & termios.CSTOPB),
                "CRTSCTS": bool(self.cflag & termios.CRTSCTS), "IXON": bool(self.iflag & termios.IXON),
                "IXOFF": bool(self.iflag & termios.IXOFF)}


class SettingsOperation(unittest.TestCase):
    def setUp(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)
        self.peer = {name: self.map.add(name) for name in ("COM1", "COM2")}
        self.session = Session(self.map.directory)
        self.addCleanup(self.session.close)

    def line(self, name):
        return Line(self.map.slaves[name])

    def run_lines(self, *lines):
        return self.session.run(*lines)

    def test_settings_reach_the_line_whatever_their_order_on_the_command_line(self):
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        self.assertEqual(self.line("COM1").rate, 9600)
        # tcgetattr, what stty and most programs use, can show only a rate that has a constant;
        # 128000 has none (BOTHER, 0o10000).
        cases = [
            ("ZTK2 baud=19200, parity=1, stopbits=1, in=2, out=1", 19200, termios.B19200,
             {"PARODD": True, "CSTOPB": False, "CRTSCTS": True, "IXON": False, "IXOFF": True}),
            ("ZTK2 out=2, in=0, stopbits=2, parity=2, baud=921600", 921600, termios.B921600,
             {"PARODD": False, "CSTOPB": True, "CRTSCTS": False, "IXON": True, "IXOFF": False}),
            ("ZTK2 in=1.99, out=0.5, baud=128000.7", 128000, 0o10000,
             {"PARODD": False, "CSTOPB": True, "CRTSCTS": False, "IXON": False, "IXOFF": False}),
        ]
        for command, rate, constant, flags in cases:
            with self.subTest(command=command):
                if tarq.UNDER_WINE and rate == 128000:
                    self.skipTest("under Wine: a pty takes only the rates of Wine's own table (128000 fails with "
                                  "Windows error 87); this test on Linux and the unit test "
                                  "PortTest.EveryTableRateReachesTheDeviceAndReadsBack cover it")
                self.assertEqual(self.run_lines(command), [])
                line = self.line("COM1")
                self.assertEqual((line.rate, line.flags()), (rate, flags))
                self.assertEqual(termios.tcgetattr(self.map.slaves["COM1"])[5], constant)

    def test_a_line_setting_drops_waiting_bytes_and_a_stored_one_keeps_them(self):
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        waiting = "ZTKGetStatus2 0, 0, 0; print V_ZTK"
        os.write(self.peer["COM1"], b"hello")
        # The pty hands the bytes over a moment later (and the port's reader takes them in).
        self.assertTrue(wait_for(lambda: self.run_lines(waiting) == ["5"]))
        # Someone else changes the line; only a line setting puts the port's own back.
        attributes = termios.tcgetattr(self.map.slaves["COM1"])
        attributes[4] = attributes[5] = termios.B4800
        termios.tcsetattr(self.map.slaves["COM1"], termios.TCSANOW, attributes)
        self.assertEqual(self.run_lines("ZTK2 echo=0, terminalEOL=1, rts=0, buffer=64", waiting), ["5"])
        self.assertEqual(self.line("COM1").rate, 4800)
        self.assertEqual(self.run_lines("ZTK2 databits=8", waiting), ["0"])
        self.assertEqual(self.line("COM1").rate, 9600)
        os.write(self.peer["COM1"], b"xy")
        self.assertTrue(wait_for(lambda: self.run_lines(waiting) == ["2"]))
        self.assertEqual(self.run_lines("ZTK2 killio", waiting), ["0"])
        # What came after the clearing is read as usual.
        os.write(self.peer["COM1"], b"ok\r")
        self.assertEqual(self.run_lines('String s; ZTKRead2 /O=2 s; print s'), ['"ok"'])

    def test_a_named_port_changes_without_selecting_it_and_takes_its_settings_when_opened(self):
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1", "ZTK2 /P=Printer baud=19200, stopbits=1",
                                        "ZTKOperationsPort2; print S_ZTK"), ['"COM1"'])
        self.assertFalse(self.map.is_open_by_tarq("COM2"))
        self.assertEqual(self.run_lines("ZTKOpenPort2 COM2"), [])
        line = self.line("COM2")
        self.assertEqual((line.rate, line.flags()["CSTOPB"]), (19200, False))
        self.assertEqual(self.run_lines("ZTK2 /P=COM2 baud=300", "ZTKOperationsPort2; print S_ZTK"), ['"COM1"'])
        self.assertEqual(self.line("COM2").rate, 300)

    def test_port_chooses_the_operations_port_by_channel_number_first(self):
        self.assertEqual(self.run_lines("ZTK2 baud=19200, port=0", "ZTKOperationsPort2; print S_ZTK",
                                        "ZTKOpenPort2 COM1"), ['"COM1"'])
        self.assertEqual(self.line("COM1").rate, 19200)
        self.assertEqual(self.run_lines("ZTK2 port=2", "ZTKOperationsPort2; print S_ZTK",
                                        "ZTK2 port=1", "ZTKOperationsPort2; print S_ZTK",
                                        "ZTK2 port=3", "ZTK2 port=-1"),
                         ['"COM2"', '"COM2"', error(10008), error(10008)])

    def test_line_0_takes_the_terminal_off_line(self):
        self.assertEqual(self.run_lines("ZTKTerminalPort2 COM2", "ZTK2 line=0", "ZTKTerminalPort2; print S_ZTK",
                                        "ZTK2 /P=COM1 line=1", "ZTKTerminalPort2; print S_ZTK",
                                        "ZTK2 /P=COM1 line=0", "ZTKTerminalPort2; print S_ZTK"),
                         [error(10035), '"COM2"', '"COM2"', '"None"'])

    def test_test_mode_is_switched_before_the_missing_port_is_noticed(self):
        self.assertEqual(self.run_lines("ZTK2 testMode=1, DumpTestBuffer", "ZTKOperationsPort2 COM1",
                                        'ZTKWrite2 "abc"', "ZTK2 DumpTestBuffer, testMode=0", 'ZTKWrite2 "d"'),
                         ["ZTK2 Test Buffer is NULL.", error(10035), "Number of bytes in buffer: 3", "abc"])
        # Test mode off again: the last write went to the line.
        self.assertTrue(wait_for(lambda: self._received("COM1") == b"d"))

    def _received(self, name):
        try:
            return os.read(self.peer[name], 100)
        except BlockingIOError:
            return b""

    def test_reset_ports_ends_the_command(self):
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1", "ZTK2 baud=19200"), [])
        self.assertEqual(self.run_lines("ZTK2 resetPorts, baud=300", "ZTKOperationsPort2; print S_ZTK"), ['"None"'])
        self.assertFalse(self.map.is_open_by_tarq("COM1"))
        self.assertEqual(self.run_lines("ZTKOpenPort2 COM1"), [])
        self.assertEqual(self.line("COM1").rate, 9600)

    def test_refusals_and_their_texts(self):
        self.assertEqual(self.run_lines("ZTK2 baud=9600", "ZTK2 /P=None baud=9600", "ZTK2 /P=COM9"),
                         [error(10035), error(10037), error(10037)])
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        cases = [
            ("ZTK2 baud=110", 10002), ("ZTK2 databits=9, baud=19200", 10003), ("ZTK2 stopbits=3", 10004),
            ("ZTK2 parity=3", 10005), ("ZTK2 in=2.5", 10006), ("ZTK2 out=NaN", 10006), ("ZTK2 echo=2", 10007),
            ("ZTK2 buffer=31.9", 10009), ("ZTK2 terminalEOL=-1", 10040),
        ]
        self.assertEqual(self.run_lines(*(command for command, _ in cases)), [error(code) for _, code in cases])
        # The baud rate stored before data bits failed was not applied; the next line setting applies it.
        self.assertEqual(self.line("COM1").rate, 9600)
        self.assertEqual(self.run_lines("ZTK2 parity=0"), [])
        self.assertEqual(self.line("COM1").rate, 19200)


@tarq.skip_under_wine("Wine's port list is fixed while the wineserver runs, so COM2 is always listed there; this "
                      "test on Linux covers it")
class MissingPort(unittest.TestCase):
    def test_a_channel_whose_port_is_not_listed(self):
        pty_map = PtyMap()
        self.addCleanup(pty_map.close)
        pty_map.add("COM1")
        session = Session(pty_map.directory)
        self.addCleanup(session.close)
        self.assertEqual(session.run("ZTK2 port=2", "ZTK2 port=0", "ZTKOperationsPort2; print S_ZTK"),
                         [error(10039), '"COM1"'])


if __name__ == "__main__":
    unittest.main()
