"""What only a real driver shows, on the guest's USB serial adapter (the kernel's cdc_acm driver,
/dev/ttyACMn; the instrument on the gadget's /dev/ttyGS0; usb_adapter.py): the adapter as `ports`
describes it and a map entry naming its by-id path, an unplug in the middle of each kind of
transfer, the modem lines and line coding as the device sees them, and a break from the far end.
Run by scripts/test-real-drivers; skipped elsewhere."""
import ctypes
import os
import re
import select
import shutil
import struct
import tempfile
import termios
import time
import unittest

import tarq_harness as tarq
import usb_adapter
from port_peers import Session, wait_for

# A failed device, as the host reports a Windows error (31 on POSIX).
DEVICE_FAILED = re.compile(r"^error 100\d{3}: Windows error \d+(\.|: .+)$")
# The words that tell the loss, once, before the operation's own error.
DEVICE_GONE = re.compile(r"^COM1 \(/dev/serial/by-id/[^)]+\) went away: unplugged or switched off\?$")
# An unplug ends what waits on the adapter at once: within this much of the kernel taking the
# device away (ZTK2 looks at a waiting port ten times a second; the rest is the emulator's pace
# on a busy machine). Nothing here has a deadline of its own.
AT_ONCE = 3.0


@tarq.guest_only
class AdapterTest(unittest.TestCase):
    """COM1 entered by the adapter's by-id path, the adapter plugged in with no earlier device of
    it held open (so that it is ttyACM0), and the instrument's end open and raw."""

    def setUp(self):
        if usb_adapter.plugged() and usb_adapter.device() != "/dev/ttyACM0":
            usb_adapter.unplug()
        if not usb_adapter.plugged():
            usb_adapter.plug()
        self.directory = tempfile.mkdtemp(prefix="ztk2-adapter-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        os.symlink(usb_adapter.BY_ID, os.path.join(self.directory, "COM1"))
        self.far, near = usb_adapter.open_line()
        os.close(near)  # nothing but ZTK2 holds the adapter's tty
        self.addCleanup(self.close_far_end)

    def close_far_end(self):
        if self.far is not None:
            usb_adapter.read_away(self.far)
            os.close(self.far)
            self.far = None

    def start_session(self, *arguments):
        session = Session(self.directory, *arguments)
        self.addCleanup(session.close)
        return session

    def start_line(self, session, line):
        """Types a line without waiting for it to finish."""
        session.process.stdin.write((line + "\n").encode("latin-1"))
        session.process.stdin.flush()

    def send(self, data):
        while data:
            select.select([], [self.far], [], 1.0)
            try:
                data = data[os.write(self.far, data):]
            except BlockingIOError:
                pass

    def receive(self, count, timeout=5.0):
        data = b""
        end = time.monotonic() + timeout
        while len(data) < count and time.monotonic() < end:
            if select.select([self.far], [], [], 0.05)[0]:
                data += os.read(self.far, count - len(data))
        return data

    def unplug(self):
        """Pulls the adapter out; the moment the kernel had taken it away."""
        usb_adapter.unplug()
        gone = time.monotonic()
        self.close_far_end()  # hung up with the gadget's disconnect
        return gone


class Identity(AdapterTest):
    def test_ports_shows_the_driver_the_usb_ids_and_strings_and_the_by_id_path(self):
        os.unlink(os.path.join(self.directory, "COM1"))
        os.symlink("/dev/ttyACM0", os.path.join(self.directory, "COM1"))
        identity = "    driver cdc_acm, USB %s:%s, maker %s, product %s, serial %s" % (
            usb_adapter.VENDOR_ID, usb_adapter.PRODUCT_ID, usb_adapter.MAKER, usb_adapter.PRODUCT, usb_adapter.SERIAL)
        status, out, err = tarq.run("--devices", self.directory, "-c", "ports")
        self.assertEqual(status, 0, err)
        self.assertEqual(out.splitlines()[:3], ["COM1 -> /dev/ttyACM0", identity, "    by id: " + usb_adapter.BY_ID])
        # Not in the map: listed as a device no name leads to, and the hint links its by-id path.
        os.unlink(os.path.join(self.directory, "COM1"))
        status, out, err = tarq.run("--devices", self.directory, "-c", "ports")
        lines = out.splitlines()
        self.assertIn("not mapped: /dev/ttyACM0", lines)
        at = lines.index("not mapped: /dev/ttyACM0")
        self.assertEqual(lines[at + 1:at + 3], [identity, "    by id: " + usb_adapter.BY_ID])

    def test_a_map_entry_naming_the_by_id_path_opens_the_adapter(self):
        status, out, err = tarq.run("--devices", self.directory, "-c", "ports")
        self.assertEqual(out.splitlines()[:2], [
            "COM1 -> " + usb_adapter.BY_ID,
            "    driver cdc_acm, USB %s:%s, maker %s, product %s, serial %s" % (
                usb_adapter.VENDOR_ID, usb_adapter.PRODUCT_ID, usb_adapter.MAKER, usb_adapter.PRODUCT,
                usb_adapter.SERIAL)])
        session = self.start_session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTK2 baud=19200, parity=2",
                                     'ZTKWrite2 "*IDN?\\r"'), [])
        self.assertEqual(self.receive(6), b"*IDN?\r")
        self.send(b"ZTK2,RD0001\r")
        self.assertEqual(session.run('String reply; ZTKRead2/O=5/T="\\r" reply', "print reply"), ['"ZTK2,RD0001"'])


class Unplug(AdapterTest):
    """The adapter is pulled out while ZTK2 waits on it: what waits ends with the failure at once,
    whatever its deadline."""

    def setUp(self):
        super().setUp()
        self.session = self.start_session()
        self.transfers = tempfile.mkdtemp(prefix="ztk2-adapter-transfer-")
        self.addCleanup(shutil.rmtree, self.transfers, True)

    def assertStillUnderWay(self):
        """tarq has printed nothing since the line was typed: the work goes on."""
        self.assertEqual(select.select([self.session.process.stdout], [], [], 0.3)[0], [], "it has ended already")

    def assertEndsAtOnce(self, gone, *lines):
        """What the lines print once the work under way has ended; it ended at once."""
        printed = self.session.run(*lines, timeout=AT_ONCE + 5)
        self.assertLess(time.monotonic() - gone, AT_ONCE, printed)
        return printed

    def assertTransferEndsAtOnce(self, gone, item):
        """The menu shows `item` again soon after the device went, and an alert told of the failure: what
        the session printed meanwhile."""
        printed = []

        def ended():
            lines = self.session.run("menu")
            printed.extend(lines)
            return item in [line.strip() for line in lines]

        self.assertTrue(wait_for(ended, timeout=AT_ONCE + 5), printed[-12:])
        self.assertLess(time.monotonic() - gone, AT_ONCE)
        # The alert that tells the loss and how far the transfer got.
        self.assertTrue([line for line in printed if "has stopped: COM1 (" in line and "went away" in line], printed[-12:])
        return printed

    def test_a_read_without_a_deadline(self):
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        self.start_line(self.session, "String s; ZTKRead2 s")
        self.send(b"partial")
        self.assertStillUnderWay()  # and the bytes have reached the port
        printed = self.assertEndsAtOnce(self.unplug(), "print s, V_ZTK")
        self.assertRegex(printed[0], DEVICE_GONE)
        self.assertRegex(printed[1], DEVICE_FAILED)
        self.assertEqual(printed[2:], ['"partial", 0'])

    def test_a_write_the_instrument_does_not_read(self):
        # More than the driver, the gadget and the far end's tty take in.
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM1", "Make/Y=72/N=1000000 big = 7", timeout=30), [])
        self.start_line(self.session, "ZTKWriteBinaryWave2 big")
        self.assertEqual(len(self.receive(1000)), 1000, "the write has begun")
        self.assertStillUnderWay()
        printed = self.assertEndsAtOnce(self.unplug(), "print V_ZTK")
        self.assertRegex(printed[0], DEVICE_GONE)
        self.assertRegex(printed[1], DEVICE_FAILED)
        self.assertEqual(printed[2:], ["0"])

    def test_a_file_send(self):
        path = os.path.join(self.transfers, "out.bin")
        with open(path, "wb") as file:
            file.write(os.urandom(1_000_000))
        self.session.run('menu "Terminal Port" "COM1"', 'answer file "%s"' % path, 'menu "ZTK2" "Send File..."')
        self.assertEqual(len(self.receive(1000)), 1000, "the send has begun")
        self.assertTransferEndsAtOnce(self.unplug(), "8 Send File...")

    def test_a_capture(self):
        """The capture stops with the alert that tells the loss, and its file keeps what came."""
        path = os.path.join(self.transfers, "capture.bin")
        self.session.run('menu "Terminal Port" "COM1"', 'answer file "%s"' % path, 'menu "ZTK2" "Receive File..."')
        self.send(b"before the unplug\r\n")
        self.assertTrue(wait_for(lambda: os.path.getsize(path) == 19), "the capture reached the file")
        self.assertTransferEndsAtOnce(self.unplug(), "9 Receive File...")
        with open(path, "rb") as file:
            self.assertEqual(file.read(), b"before the unplug\r\n")

    def test_the_adapter_comes_back_under_its_name_and_the_next_exchange_works(self):
        """The port lets a failed device go at once, so the adapter comes back under its own name,
        and the next operation opens it again with no close or reset."""
        self.assertEqual(self.session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        self.start_line(self.session, "String s; ZTKRead2 s")
        self.assertEndsAtOnce(self.unplug(), "print V_ZTK")
        self.assertEqual(usb_adapter.plug(), "/dev/ttyACM0")
        self.far = usb_adapter.open_far_end()
        self.assertEqual(self.session.run('ZTKWrite2/O=5 "again\\r"'), [])
        self.assertEqual(self.receive(6), b"again\r")


class Platform:
    """The POSIX platform's serial calls, loaded beside the build's tarq: what ZTK2 asks the
    system, asked directly, for what no operation shows (the modem lines other than CTS)."""
    GENERIC_READ_WRITE, OPEN_EXISTING, FILE_FLAG_OVERLAPPED = 0xC0000000, 3, 0x40000000
    MS_CTS_ON, MS_DSR_ON, MS_RLSD_ON = 0x10, 0x20, 0x80

    def __init__(self, directory):
        os.environ["ZTK2_DEVICES"] = directory
        self.calls = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(tarq.TARQ)), "libztk2platform.so"))
        self.calls.CreateFileA.restype = ctypes.c_void_p
        self.calls.CreateFileA.argtypes = [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_void_p,
                                           ctypes.c_uint32, ctypes.c_uint32, ctypes.c_void_p]
        self.calls.GetCommModemStatus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint32)]
        self.calls.CloseHandle.argtypes = [ctypes.c_void_p]

    def open(self, name):
        handle = self.calls.CreateFileA(name.encode(), self.GENERIC_READ_WRITE, 0, None, self.OPEN_EXISTING,
                                        self.FILE_FLAG_OVERLAPPED, None)
        if handle in (None, ctypes.c_void_p(-1).value):
            raise OSError("CreateFileA(%s) failed" % name)
        return handle

    def modem_status(self, handle):
        status = ctypes.c_uint32()
        if not self.calls.GetCommModemStatus(handle, ctypes.byref(status)):
            raise OSError("GetCommModemStatus failed")
        return status.value

    def close(self, handle):
        self.calls.CloseHandle(handle)


class ControlRequests:
    """The CDC class requests the host sends the adapter from the moment this is made, read from
    the kernel's USB monitor (usbmon's text interface): SET_LINE_CODING (0x20) with its seven
    bytes (rate, stop bits, parity, data bits) and SET_CONTROL_LINE_STATE (0x22), whose value
    has DTR in bit 0 and RTS in bit 1."""
    MONITOR = "/sys/kernel/debug/usb/usbmon/0u"
    REQUEST = re.compile(r"^\S+ (\d+) S Co:\d+:\d+:0 s 21 (2[023]) ([0-9a-f]{4}) [0-9a-f]{4} [0-9a-f]{4} \d+"
                         r"(?: = ([0-9a-f ]+))?")

    def __init__(self):
        self.fd = os.open(self.MONITOR, os.O_RDONLY | os.O_NONBLOCK)
        self.text = ""
        self.line_codings, self.line_states = [], []
        # (microseconds, value) of each SET_CONTROL_LINE_STATE and each SEND_BREAK (0x23: its
        # value is the break's length in ms, 0xffff until a second request with 0 ends it)
        self.timed_states, self.breaks = [], []

    def close(self):
        os.close(self.fd)

    def gather(self):
        try:
            while True:
                self.text += os.read(self.fd, 65536).decode("ascii")
        except BlockingIOError:
            pass
        *lines, self.text = self.text.split("\n")
        for line in lines:
            match = self.REQUEST.search(line)
            if not match:
                continue
            at, request, value = int(match.group(1)), match.group(2), int(match.group(3), 16)
            if request == "20":
                self.line_codings.append(struct.unpack("<IBBB", bytes.fromhex(match.group(4).replace(" ", ""))))
            elif request == "22":
                self.line_states.append(value)
                self.timed_states.append((at, value))
            else:
                self.breaks.append((at, value))

    def last(self):
        """The last line coding as (rate, parity, stop bits, data bits), and the last (DTR, RTS)."""
        self.gather()
        coding, state = None, None
        if self.line_codings:
            rate, stop_bits, parity, data_bits = self.line_codings[-1]
            coding = (rate, parity, 2 if stop_bits == 2 else 1, data_bits)
        if self.line_states:
            state = (self.line_states[-1] & 1, self.line_states[-1] >> 1 & 1)
        return coding, state


class ModemLines(AdapterTest):
    def test_dsr_and_dcd_follow_the_instrument_opening_and_closing_its_end(self):
        platform = Platform(self.directory)
        handle = platform.open("COM1")
        self.addCleanup(platform.close, handle)
        lines = Platform.MS_DSR_ON | Platform.MS_RLSD_ON
        self.assertTrue(wait_for(lambda: platform.modem_status(handle) & lines == lines), platform.modem_status(handle))
        self.close_far_end()
        self.assertTrue(wait_for(lambda: platform.modem_status(handle) & lines == 0), platform.modem_status(handle))
        self.far = usb_adapter.open_far_end()
        self.assertTrue(wait_for(lambda: platform.modem_status(handle) & lines == lines), platform.modem_status(handle))
        # cdc_acm has no CTS from the device and always reports it on: the status operation says so.
        self.assertTrue(platform.modem_status(handle) & Platform.MS_CTS_ON)

    def test_dtr_rts_and_the_line_coding_ztk2_sets_reach_the_device(self):
        requests = ControlRequests()
        self.addCleanup(requests.close)
        session = self.start_session()
        # Opening raises DTR and RTS; the line coding stays the driver's 9600 8N1, so none is sent.
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        self.assertTrue(wait_for(lambda: requests.last() == (None, (1, 1)), timeout=3), requests.last())
        # (rate, parity: 0 none, 1 odd, 2 even; stop bits; data bits), (DTR, RTS)
        cases = [
            ("ZTK2 rts=0, baud=19200, parity=2, stopbits=2", ((19200, 2, 2, 8), (1, 0))),
            ("ZTK2 rts=1, baud=115200, parity=1, stopbits=1, databits=7", ((115200, 1, 1, 7), (1, 1))),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(session.run(line), [])
                self.assertTrue(wait_for(lambda: requests.last() == expected, timeout=3), requests.last())

    def test_a_break_from_the_instrument_shows_in_the_line_status(self):
        session = self.start_session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1", "ZTKGetStatus2 0, 1, 0",
                                     "print V_ZTK"), ["0"])
        termios.tcsendbreak(self.far, 0)
        self.assertTrue(wait_for(lambda: session.run("ZTKGetStatus2 0, 1, 0", "print V_ZTK") == ["8"]))  # CE_BREAK
        # cdc_acm claims raw input (TTY_DRIVER_REAL_RAW) and puts the break into the input itself;
        # a line that ignored breaks (IGNBRK) would hand it over as a NUL byte. Marked (PARMRK), it
        # is told as the break it is and no byte comes of it; the line goes on after it.
        self.send(b"ok")
        self.assertEqual(session.run("ZTKGetStatus2 0, 1, 1", "print V_ZTK", "String s; ZTKReadBinary2/S=2/O=5 s",
                                     "print s", "ZTKGetStatus2 0, 1, 0", "print V_ZTK", "ZTKGetStatus2 0, 0, 0",
                                     "print V_ZTK"), ["8", '"ok"', "0", "0"])

    def test_every_byte_passes_whole_beside_a_break(self):
        session = self.start_session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        data = bytes(range(256)) + b"\xff\xff\x00\x00\xff\x00"
        self.send(data[:100])
        termios.tcsendbreak(self.far, 0)
        self.send(data[100:])
        lines = session.run("Make/O/Y=72/N=%d got" % len(data), "ZTKReadBinaryWave2/O=5/TYPE=72 got", "print V_ZTK",
                            "print got", "ZTKGetStatus2 0, 1, 0", "print V_ZTK", "ZTKGetStatus2 0, 0, 0",
                            "print V_ZTK")
        self.assertEqual(lines[0], "1")
        self.assertEqual(bytes(int(value) for value in lines[1].strip("{}").split(", ")), data)
        self.assertEqual(lines[2:], ["8", "0"])


class LineControl(AdapterTest):
    """DTR, RTS and a break ZTK2 sends, as the device sees them (usbmon), and the lines the
    device drives as ZTK2 reads them."""

    def test_dtr_and_rts_set_reach_the_device_and_stay_over_new_settings(self):
        requests = ControlRequests()
        self.addCleanup(requests.close)
        session = self.start_session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        # (DTR, RTS) after each line
        cases = [("ZTK2 setDTR=0", (0, 1)), ("ZTK2 setRTS=0", (0, 0)), ("ZTK2 baud=19200, parity=2", (0, 0)),
                 ("ZTKClosePort2 COM1; ZTKOpenPort2 COM1", (0, 0)), ("ZTK2 setDTR=1, setRTS=1", (1, 1))]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(session.run(line), [])
                self.assertTrue(wait_for(lambda: requests.last()[1] == expected, timeout=3), requests.last())

    def test_the_lines_as_set_come_back_after_an_unplug(self):
        """The next use reopens the adapter with its settings and the lines as the user left them;
        Linux raises both as the tty opens, before ZTK2 can say otherwise (README says so)."""
        requests = ControlRequests()
        self.addCleanup(requests.close)
        session = self.start_session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1", "ZTK2 setDTR=0, setRTS=0"), [])
        self.assertTrue(wait_for(lambda: requests.last()[1] == (0, 0), timeout=3), requests.last())
        self.unplug()
        self.assertRegex(session.run("ZTKGetStatus2 0, 1, 0")[-1], DEVICE_FAILED)
        self.assertEqual(usb_adapter.plug(), "/dev/ttyACM0")
        self.far = usb_adapter.open_far_end()
        requests.gather()
        before = len(requests.timed_states)
        lines = session.run("ZTKGetModemLines2", "print S_ZTK")
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].endswith('DTR:0;RTS:0;"'), lines)
        self.assertTrue(wait_for(lambda: requests.last()[1] == (0, 0), timeout=3), requests.last())
        states = [value for _, value in requests.timed_states[before:]]
        self.assertEqual((states[0], states[-1]), (3, 0), "raised at open, then each line set: %s" % states)

    def test_a_pulse_keeps_its_length_on_the_bus(self):
        requests = ControlRequests()
        self.addCleanup(requests.close)
        session = self.start_session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1", "ZTK2 pulseRTS=300"), [])
        self.assertTrue(wait_for(lambda: requests.last()[1] == (1, 1), timeout=3), requests.last())
        (off, low), (on, high) = requests.timed_states[-2:]
        self.assertEqual((low, high), (1, 3), "RTS dropped, then raised")
        self.assertAlmostEqual((on - off) / 1e6, 0.300, delta=0.060)

    def test_a_break_the_adapter_does_not_offer_is_refused_in_words(self):
        """This adapter (the kernel's CDC-ACM gadget) declares no break (USB_CDC_CAP_BRK), so cdc_acm
        refuses TIOCSBRK before the bus sees a request: ZTK2 says so, naming the port, and the port
        stays in use; nothing reaches the device, and no loss is told."""
        requests = ControlRequests()
        self.addCleanup(requests.close)
        session = self.start_session()
        lines = session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1", "ZTK2 sendBreak=300")
        self.assertEqual(len(lines), 2, lines)
        self.assertRegex(lines[0], r"^COM1 \(/dev/serial/by-id/[^)]+\) cannot send a break: its device offers none")
        self.assertEqual(lines[1], "error 10058: The port's device cannot send a break.")
        requests.gather()
        self.assertEqual(requests.breaks, [])
        self.send(b"ok")
        self.assertEqual(session.run("String s; ZTKReadBinary2/S=2/O=5 s", "print s"), ['"ok"'])

    def test_dsr_and_dcd_from_the_device_reach_the_status_query(self):
        session = self.start_session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKOpenPort2 COM1"), [])
        # The instrument's end open: DSR and DCD on; CTS is always on (cdc_acm gets none).
        lines = lambda: session.run("ZTKGetModemLines2", "print V_ZTK")
        self.assertTrue(wait_for(lambda: lines() == [str(16 + 32 + 128)]), lines())
        self.close_far_end()
        self.assertTrue(wait_for(lambda: lines() == ["16"]), lines())
        self.assertEqual(session.run("ZTKGetModemLines2", "print S_ZTK"), ['"CTS:1;DSR:0;RI:0;DCD:0;DTR:1;RTS:1;"'])
        self.far = usb_adapter.open_far_end()
        self.assertTrue(wait_for(lambda: lines() == [str(16 + 32 + 128)]), lines())

    def test_dsr_and_dcd_changes_show_in_the_terminal_windows_status(self):
        session = self.start_session()
        status = lambda: [line for line in session.run("wait 0.2", "window status") if line.startswith("Terminal port:")]
        self.assertEqual(session.run("ZTKTerminalPort2 COM1", "ZTKOpenPort2 COM1"), [])
        self.assertEqual(status(), ["Terminal port: COM1 (open).  Operations port: Off line."])
        self.close_far_end()
        self.assertTrue(wait_for(lambda: status() == ["Terminal port: COM1 (open).  Operations port: Off line.  "
                                                      "COM1: DSR off, DCD off."]), status())
        self.far = usb_adapter.open_far_end()
        self.assertTrue(wait_for(lambda: status() == ["Terminal port: COM1 (open).  Operations port: Off line.  "
                                                      "COM1: DSR on, DCD on."]), status())


if __name__ == "__main__":
    unittest.main()
