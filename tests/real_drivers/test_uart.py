"""What only a real UART shows, on the real-driver guest's 16550 (ttyS1, the kernel's 8250 driver):
with nobody reading, more than ZTK2's queue and the kernel hold overruns the driver's buffer, and
ZTK2 shows that in the line status and tells it in words; in loop mode (TIOCM_LOOP) the chip wires RTS to CTS and its output to its input, so a CTS
output handshake set with ZTK2 really holds a write while CTS is off and lets it finish once CTS
is on, and what the write sent then comes back. Run by scripts/test-real-drivers; skipped
elsewhere.

qemu's 16550 shows the looped lines when the driver reads them but raises no modem-status
interrupt when they change, so the driver learns of CTS only when it next applies line settings.
The test makes it look again by applying a setting of no consequence (IGNPAR on and off again);
on a real chip the change itself would do."""
import fcntl
import os
import shutil
import struct
import tempfile
import termios
import threading
import time
import unittest

import tarq_harness as tarq
import uart_feeder
from port_peers import Session

UART = "/dev/ttyS1"
TIOCM_LOOP = 0x8000  # the 16550's loop bit (MCR), which Python's termios does not name
TIOCM_OUT1, TIOCM_OUT2 = 0x2000, 0x4000  # its two spare outputs, looped to RI and DCD


def set_lines(fd, lines, on):
    fcntl.ioctl(fd, termios.TIOCMBIS if on else termios.TIOCMBIC, struct.pack("I", lines))


def output_queued(fd):
    return struct.unpack("I", fcntl.ioctl(fd, termios.TIOCOUTQ, b"\0\0\0\0"))[0]


def uart_session(test):
    """A tarq session with COM2 on the UART, closed when the test ends."""
    directory = tempfile.mkdtemp(prefix="ztk2-uart-")
    test.addCleanup(shutil.rmtree, directory, True)
    os.symlink(UART, os.path.join(directory, "COM2"))
    session = Session(directory)
    test.addCleanup(session.close)
    return session


def looped_uart_session(test):
    """The test's own descriptor on the UART, the chip in loop mode while it is open, and a tarq
    session with COM2 on the UART."""
    uart = os.open(UART, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    test.addCleanup(os.close, uart)
    set_lines(uart, TIOCM_LOOP, True)
    test.addCleanup(set_lines, uart, TIOCM_LOOP, False)
    return uart, uart_session(test)


@tarq.guest_only
class LoopMode(unittest.TestCase):
    def setUp(self):
        # The test's own descriptor keeps the chip in loop mode while ZTK2 opens and closes it, and
        # plays whoever drops RTS.
        self.uart, self.session = looped_uart_session(self)

    def cts(self):
        return self.session.run("ZTKGetStatus2 0, 5, 0", "print V_ZTK")

    def driver_looks_at_cts(self):
        attributes = termios.tcgetattr(self.uart)
        for iflag in (attributes[0] | termios.IGNPAR, attributes[0]):
            termios.tcsetattr(self.uart, termios.TCSANOW, [iflag] + attributes[1:])

    def test_a_cts_handshake_holds_a_write_while_cts_is_off(self):
        # More than the driver's buffer takes in, so that the write itself must wait.
        sent = bytes((i * 7 + i // 251) & 0xFF for i in range(12000))
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM2", "ZTK2 buffer=100000, baud=115200",
                                          "ZTKOpenPort2 COM2",
                                          "Make/Y=72/N=%d sent = {%s}" % (len(sent), ", ".join(map(str, sent))),
                                          "Make/Y=72/N=%d got" % len(sent)), [])
        self.assertEqual(self.cts(), ["1"], "RTS is on, so CTS is")
        set_lines(self.uart, termios.TIOCM_RTS, False)
        self.assertEqual(self.cts(), ["0"])
        self.assertEqual(self.session.run("ZTK2 out=1, rts=0"), [])  # the handshake, with RTS left off
        self.session.process.stdin.write(b"ZTKWriteBinaryWave2/O=30 sent\n")
        self.session.process.stdin.flush()
        time.sleep(0.5)
        held = output_queued(self.uart)
        self.assertGreater(held, 0, "the driver holds the bytes back")
        self.driver_looks_at_cts()
        time.sleep(0.5)
        self.assertEqual(output_queued(self.uart), held, "nothing went while CTS was off")
        set_lines(self.uart, termios.TIOCM_RTS, True)
        self.driver_looks_at_cts()
        self.assertEqual(self.session.run("print V_ZTK", timeout=20), ["1"])
        # What the write sent came back through the chip, every byte in order.
        lines = self.session.run("ZTKReadBinaryWave2/O=10/TYPE=72 got", "print V_ZTK", "print got")
        self.assertEqual(lines[0], "1")
        self.assertTrue(bytes(int(value) for value in lines[1].strip("{}").split(", ")) == sent)


def transitions(read, until, interval=0.002):
    """(time, value) each time read() changes, from now until until() holds."""
    seen = [(time.monotonic(), read())]
    while True:
        ended = until()
        value = read()  # once more after the end: a change just before it counts
        if value != seen[-1][1]:
            seen.append((time.monotonic(), value))
        if ended:
            return seen
        time.sleep(interval)


def while_running(session, line, read):
    """What the line printed, and read()'s transitions while tarq ran it."""
    finished, printed = threading.Event(), []
    runner = threading.Thread(target=lambda: (printed.extend(session.run(line)), finished.set()))
    runner.start()
    seen = transitions(read, finished.is_set)
    runner.join()
    return printed, seen


def held_for(seen, value):
    """How long the one stretch of `value` among the transitions lasted, in seconds."""
    starts = [i for i, (_, v) in enumerate(seen) if v == value]
    assert len(starts) == 1 and starts[0] + 1 < len(seen), seen
    return seen[starts[0] + 1][0] - seen[starts[0]][0]


@tarq.guest_only
class Lines(unittest.TestCase):
    """Every line ZTK2 sets, read back through the chip's loop (DTR to DSR, RTS to CTS, OUT1 to
    RI, OUT2 to DCD; the test's own descriptor drives OUT1 and OUT2, which Windows has no call
    for), and a pulse's and a break's length on the chip."""

    def setUp(self):
        self.uart, self.session = looped_uart_session(self)
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM2", "ZTKOpenPort2 COM2"), [])

    def modem_lines(self):
        return struct.unpack("I", fcntl.ioctl(self.uart, termios.TIOCMGET, b"\0\0\0\0"))[0]

    def test_every_line_set_reads_back_through_the_status_query(self):
        # (ZTK2's command, OUT1, OUT2, V_ZTK: CTS 16, DSR 32, RI 64, DCD 128)
        cases = [
            ("ZTK2 setDTR=1, setRTS=1", False, True, 16 + 32 + 128),
            ("ZTK2 setDTR=0", True, True, 16 + 64 + 128),
            ("ZTK2 setRTS=0", True, False, 64),
            ("ZTK2 setDTR=1", False, False, 32),
        ]
        self.addCleanup(set_lines, self.uart, TIOCM_OUT2, True)  # the driver's interrupts
        for command, out1, out2, expected in cases:
            with self.subTest(command):
                set_lines(self.uart, TIOCM_OUT1, out1)
                set_lines(self.uart, TIOCM_OUT2, out2)
                self.assertEqual(self.session.run(command, "ZTKGetModemLines2", "print V_ZTK"), [str(expected)])
        self.assertEqual(self.session.run("ZTKGetModemLines2/P=COM2", "print S_ZTK"),
                         ['"CTS:0;DSR:1;RI:0;DCD:0;DTR:1;RTS:0;"'])

    def test_a_pulse_keeps_its_length(self):
        self.assertEqual(self.session.run("ZTK2 setDTR=1"), [])
        printed, seen = while_running(self.session, "ZTK2 pulseDTR=300",
                                      lambda: self.modem_lines() & termios.TIOCM_DSR)
        self.assertEqual(printed, [])
        self.assertAlmostEqual(held_for(seen, 0), 0.300, delta=0.060)

    def test_a_break_reaches_the_chip_for_its_length(self):
        with open("/sys/class/tty/ttyS1/port") as base:
            line_control = int(base.read(), 16) + 3  # the 16550's LCR; bit 6 holds the break
        ports = os.open("/dev/port", os.O_RDONLY)
        self.addCleanup(os.close, ports)
        printed, seen = while_running(self.session, "ZTK2 sendBreak=300",
                                      lambda: os.pread(ports, 1, line_control)[0] & 0x40)
        self.assertEqual(printed, [])
        self.assertAlmostEqual(held_for(seen, 0x40), 0.300, delta=0.060)


@tarq.guest_only
class Overrun(unittest.TestCase):
    """The UART's far end is the host (uart_feeder.py). qemu's 16550 takes from it only what its
    receive FIFO has room for, so the chip itself never overruns here; the kernel's buffer does,
    once the driver has filled it for a reader that does not come."""

    def setUp(self):
        self.session = uart_session(self)

    def test_what_nobody_reads_overruns_the_driver_and_is_told_in_words(self):
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM2", "ZTKOpenPort2 COM2"), [])
        status, sent = "0", 0
        # The driver's buffer took 1.3 MB (in the kernel's flip buffers); the emulated chip takes
        # about 50 KB a second. Sent in steps, so that the test sends little more than it needs.
        while status == "0" and sent < 8 << 20:
            went = uart_feeder.ask_for(os.environ["ZTK2_GUEST_RESULTS"], 128 << 10)
            self.assertEqual(went, 128 << 10, "the UART takes what it is sent, whoever reads")
            sent += went
            status = self.session.run("ZTKGetStatus2 0, 1, 0", "print V_ZTK")[0]
        self.assertEqual(int(status) & 0x21, 0x01, "the driver's queue overran (CE_RXOVER), after %d bytes" % sent)
        # What waited is dropped, so that the read below has nothing and times out: a read that
        # times out after an overrun tells it, once.
        words = ("Bytes received on COM2 were lost: its input overran while they waited to be read. Give the "
                 "port a larger buffer (ZTK2 buffer=100000) or a handshake (ZTK2 in=1 or in=2).")
        lines = self.session.run("ZTK2 killio", "Make/Y=72/N=100000 got", "ZTKReadBinaryWave2/O=0.5/TYPE=72 got",
                                 "ZTKReadBinaryWave2/O=0.5/TYPE=72 got")
        self.assertEqual(lines.count(words), 1, lines)
        self.assertEqual(lines[0], words, lines)


if __name__ == "__main__":
    unittest.main()
