"""The port management operations typed into tarq, against pseudo-terminal pairs in a device map:
the port list, opening and closing, the two selections with the old names, and the status query
with its channel error flags (line errors and the CTS line injected where a pty has none)."""
import fcntl
import os
import unittest

import tarq_harness as tarq
from port_peers import PtyMap, Session, wait_for

E10020 = "error 10020: The channel number must be 0 (for the input port) or 1 (for the output port)."
E10021 = "error 10021: The status code must be between 0 and 6."
E10035 = ("error 10035: No port is selected for command line operations. Commands will not work until you "
          "select a port.")
E10037 = "error 10037: Expected the name of an installed port (such as Printer, Modem, COM1, COM2)."
E10038 = "error 10038: Expected the name of an installed port (such as Printer, Modem, COM1, COM2) or 'None'."
E10041 = ("error 10041: The port can't be opened. This machine may not have the specified port or may not be "
          "configured to use the port.")
E10042 = "error 10042: The port appears to be in use by another program."

FIXED_PORT_LIST = tarq.skip_under_wine("the port list is the registry's, which Wine fills once as it starts; this "
                                       "test on Linux covers it")
FAULTS_ON_POSIX_ONLY = tarq.skip_under_wine("the serial faults are shown by tarq's POSIX stand-in only; this test on "
                                            "Linux covers it")


class MapTest(unittest.TestCase):
    def setUp(self):
        self.map = PtyMap()
        self.addCleanup(self.map.close)

    def run_tarq(self, *commands):
        arguments = ["--devices", self.map.directory]
        for command in commands:
            arguments += ["-c", command]
        return tarq.run(*arguments)

    def session(self):
        session = Session(self.map.directory)
        self.addCleanup(session.close)
        return session


class PortList(MapTest):
    @FIXED_PORT_LIST
    def test_the_list_is_the_last_scan_and_a_scan_adds_the_ports_that_appeared(self):
        for name in ("COM3", "COM1"):
            self.map.link(name, "/dev/null")
        session = self.session()
        self.assertEqual(session.run("ZTKGetPortList2", "print S_ZTK", "ZTKTerminalPort2 COM3"), ['"COM1;COM3;"'])
        self.map.link("COM5", "/dev/null")
        self.assertEqual(session.run("ZTKOperationsPort2 COM5"), [E10038])
        self.assertEqual(session.run("ztkgetportlist2 /scan", "print S_ZTK", "ZTKGetPortList2", "print S_ZTK",
                                     "ZTKOperationsPort2 COM5", "ZTKOperationsPort2", "print S_ZTK",
                                     "ZTKTerminalPort2", "print S_ZTK"),
                         ['"COM1;COM3;COM5;"', '"COM1;COM3;COM5;"', '"COM5"', '"COM3"'])

    @FIXED_PORT_LIST
    def test_no_ports_give_the_empty_text(self):
        status, out, _ = self.run_tarq('String S_ZTK = "old"', "ZTKGetPortList2", "print S_ZTK",
                                       'S_ZTK = "old"', "ZTKGetPortList2 /SCAN", "print S_ZTK")
        self.assertEqual((status, out.splitlines()), (0, ['""', '""']))

    @FIXED_PORT_LIST
    def test_a_loopback_port_is_listed(self):
        status, out, _ = tarq.run("--loopback", "COM1", "-c", "ZTKGetPortList2", "-c", "print S_ZTK")
        self.assertEqual((status, out), (0, '"COM1;"\n'))


class Selections(MapTest):
    def setUp(self):
        super().setUp()
        self.map.link("COM1", "/dev/null")
        self.map.link("COM2", "/dev/null")

    def test_each_selection_reports_the_port_chosen_before_and_takes_the_new_one(self):
        for operation in ("ZTKOperationsPort2", "ZTKTerminalPort2"):
            with self.subTest(operation=operation):
                status, out, _ = self.run_tarq(
                    f"{operation}; print S_ZTK",
                    f"{operation} COM1; print S_ZTK; {operation}; print S_ZTK",
                    f"{operation} com2; print S_ZTK",
                    f'S_ZTK = "before"; {operation} COM97', "print S_ZTK",
                    f"{operation}; print S_ZTK",
                    f"{operation} nOnE; print S_ZTK; {operation}; print S_ZTK",
                    f"{operation} modem; {operation}; print S_ZTK",
                    f"{operation} Printer; {operation}; print S_ZTK")
                self.assertEqual(status, 1)
                self.assertEqual(out.splitlines(), [
                    '"None"', '"None"', '"COM1"', '"COM1"',
                    E10038, '"COM2"',  # reported even though the name was refused
                    '"COM2"',          # and the selection kept
                    '"COM2"', '"None"',
                    '"COM1"', '"COM2"'])

    def test_the_two_selections_are_apart_and_may_name_one_port(self):
        status, out, _ = self.run_tarq("ZTKOperationsPort2 COM1; print S_ZTK; ZTKOperationsPort2; print S_ZTK",
                                       "ZTKTerminalPort2 COM1; ZTKTerminalPort2; print S_ZTK",
                                       "ZTKOperationsPort2 None; ZTKTerminalPort2; print S_ZTK")
        self.assertEqual((status, out.splitlines()), (0, ['"None"', '"COM1"', '"COM1"', '"COM1"']))


class OpenAndClose(MapTest):
    def test_ports_open_and_close_by_name_and_by_their_old_names(self):
        for name in ("COM1", "COM2"):
            self.map.add(name)
        session = self.session()
        self.assertEqual(session.run("ZTKOpenPort2 Modem"), [])
        self.assertTrue(self.map.is_open_by_tarq("COM1"))
        self.assertFalse(self.map.is_open_by_tarq("COM2"))
        self.assertEqual(session.run("ZTKOpenPort2 com1", "ZTKOpenPort2 printer"), [])
        self.assertTrue(self.map.is_open_by_tarq("COM2"))
        self.assertEqual(session.run("ZTKClosePort2 MODEM"), [])
        self.assertFalse(self.map.is_open_by_tarq("COM1"))
        self.assertTrue(self.map.is_open_by_tarq("COM2"))
        self.assertEqual(session.run("ZTKClosePort2 COM1", "ZTKClosePort2 COM2"), [])
        self.assertFalse(self.map.is_open_by_tarq("COM2"))
        # Opening and closing leave the selections alone.
        self.assertEqual(session.run("ZTKOperationsPort2; print S_ZTK; ZTKTerminalPort2; print S_ZTK"),
                         ['"None"', '"None"'])

    @FIXED_PORT_LIST
    def test_none_and_unlisted_names_are_refused(self):
        self.map.link("COM1", "/dev/null")
        status, out, _ = self.run_tarq("ZTKOpenPort2 None", "ZTKClosePort2 none", "ZTKOpenPort2 COM99",
                                       "ZTKClosePort2 Printer")
        self.assertEqual((status, out.splitlines()), (1, [E10037] * 4))

    @tarq.skip_under_wine("a port whose device is missing opens and then fails with Windows error 1, and "
                             "a second open is not refused; this test on Linux and the unit test "
                             "SerialOpenTest.OpensByNameOrDevicePathExclusivelyAndMissingDevicesAreNotFound cover it")
    def test_a_missing_device_and_a_device_in_use_do_not_open(self):
        self.map.link("COM3", "/nonexistent/ztk2-device")
        self.map.add("COM4")
        held = os.open(self.map.device("COM4"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, held)
        fcntl.flock(held, fcntl.LOCK_EX | fcntl.LOCK_NB)  # another program has it
        status, out, _ = self.run_tarq("ZTKOpenPort2 COM3", "ZTKOpenPort2 COM4")
        self.assertEqual((status, out.splitlines()), (1, [E10041, E10042]))


class Status(MapTest):
    def setUp(self):
        super().setUp()
        self.peer = self.map.add("COM1")
        self.map.link("COM3", "/nonexistent/ztk2-device")

    def test_without_an_operations_port_every_query_fails_and_leaves_v_ztk(self):
        status, out, _ = self.run_tarq("ZTKGetStatus2 0, 0, 0", "print V_ZTK",
                                       "V_ZTK = 7; ZTKGetStatus2 0, 1, 0", "print V_ZTK",
                                       "ZTKOperationsPort2 COM1; ZTKOperationsPort2 none; ZTKGetStatus2 0, 0, 0",
                                       "print V_ZTK")
        self.assertEqual((status, out.splitlines()), (1, [E10035, "0", E10035, "7", E10035, "7"]))

    def test_the_query_opens_the_operations_port_and_takes_it_off_the_terminal(self):
        session = self.session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKTerminalPort2 Modem"), [])
        self.assertFalse(self.map.is_open_by_tarq("COM1"))  # choosing does not open
        # Even a query that then fails on its parameters has taken the port.
        self.assertEqual(session.run("Variable V_ZTK = 5; ZTKGetStatus2 2, 0, 0", "print V_ZTK",
                                     "ZTKTerminalPort2; print S_ZTK"), [E10020, "5", '"None"'])
        self.assertTrue(self.map.is_open_by_tarq("COM1"))

    @tarq.skip_under_wine("a port whose device is missing opens and then fails with Windows error 1; this test on "
                          "Linux covers it")
    def test_an_operations_port_that_cannot_open(self):
        status, out, _ = self.run_tarq("ZTKOperationsPort2 COM3; ZTKTerminalPort2 COM3",
                                       "Variable V_ZTK = 5; ZTKGetStatus2 0, 0, 0", "print V_ZTK",
                                       "ZTKTerminalPort2; print S_ZTK")
        self.assertEqual((status, out.splitlines()), (1, [E10041, "5", '"COM3"']))

    def test_status_zero_counts_the_bytes_waiting(self):
        session = self.session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKGetStatus2 0, 0, 0", "print V_ZTK"), ["0"])
        os.write(self.peer, b"hello")
        # The pty hands the bytes over a moment later (and the port's reader takes them in).
        self.assertTrue(wait_for(lambda: session.run("ZTKGetStatus2 0, 0, 0", "print V_ZTK") == ["5"]))
        self.assertEqual(session.run("ZTKGetStatus2 0, 0, 0", "print V_ZTK", "ZTKGetStatus2 1, 0, 0",
                                     "print V_ZTK"), ["5", "5"])

    @FAULTS_ON_POSIX_ONLY
    def test_line_errors_gather_per_channel_until_cleared(self):
        session = self.session()
        session.run("ZTKOperationsPort2 COM1")

        def query(*arguments):
            return [f"ZTKGetStatus2 {a}; print V_ZTK" for a in arguments]

        self.assertEqual(session.run("fault COM1 lineerror 0x8",  # CE_FRAME
                                     *query("0, 1, 0", "0, 1, 0", "1, 1, 0", "0, 1, 1", "0, 1, 0")),
                         ["64", "64", "0", "64", "0"])
        # Errors go to the channel asked for; the device forgets them once asked.
        self.assertEqual(session.run("fault COM1 lineerror 0x10",  # CE_BREAK
                                     *query("1.9, 1, 0", "0, 1, 0", "1, 1, 1", "1, 1, 0")),
                         ["8", "0", "8", "0"])
        # A query for another status still gathers them.
        self.assertEqual(session.run("fault COM1 lineerror 0x4", *query("0, 2, 0", "0, 1, 1")), ["0", "16"])

    @FAULTS_ON_POSIX_ONLY
    def test_each_line_error_has_its_status_bit(self):
        session = self.session()
        session.run("ZTKOperationsPort2 COM1")
        cases = [(0x0001, 1), (0x0010, 8), (0x0004, 16), (0x0002, 32), (0x0008, 64), (0x0800, 256),
                 (0x0400, 512), (0x8000, 1024), (0x1000, 2048), (0x0200, 4096), (0x0100, 8192),
                 (0xFFFFFFFF, 16249)]
        lines = []
        for flags, _ in cases:
            lines += [f"fault COM1 lineerror {flags:#x}", "ZTKGetStatus2 1, 1, 1", "print V_ZTK"]
        self.assertEqual(session.run(*lines), [str(bit) for _, bit in cases])

    def test_the_status_codes_that_need_no_modem_line(self):
        session = self.session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1",
                                     *(f"ZTKGetStatus2 0, {which}, 0; print V_ZTK" for which in (1, 2, 3, 4, 6))),
                         ["0"] * 5)

    @tarq.skip_under_wine("the serial faults are shown by tarq's POSIX stand-in only, and Wine's ptys have no "
                             "modem lines (test_a_device_without_modem_lines_fails_only_the_cts_query shows "
                             "that); this test on Linux covers it")
    def test_cts_follows_the_line(self):
        # A pty has no CTS line; the USB adapter of the real-driver guest (cdc_acm) gets none from
        # the device and reports it on.
        before = "1" if tarq.IN_GUEST else "0"
        session = self.session()
        self.assertEqual(session.run("ZTKOperationsPort2 COM1", "ZTKGetStatus2 0, 5, 0; print V_ZTK",
                                     "fault COM1 cts 1", "ZTKGetStatus2 1, 5, 0; print V_ZTK",
                                     "fault COM1 cts 0", "ZTKGetStatus2 1, 5, 0; print V_ZTK"), [before, "1", "0"])

    def test_a_device_without_modem_lines_fails_only_the_cts_query(self):
        """Wine's ptys have no modem lines (GetCommModemStatus fails with Windows error 50), as some
        virtual and Bluetooth ports on Windows; tarq's stand-in plays such a device with a fault."""
        session = self.session()
        session.run("ZTKOperationsPort2 COM1", *([] if tarq.UNDER_WINE else ["fault COM1 modemstatus 50"]))
        lines = session.run("Variable V_ZTK = 99", "ZTKGetStatus2 0, 5, 0", "print V_ZTK",
                            "ZTKGetStatus2 0, 1, 0; print V_ZTK", "ZTKGetStatus2 0, 4, 0; print V_ZTK")
        # The system's own text follows the number: Windows' (Wine's) wording, or the platform's.
        self.assertRegex(lines[0], r"^error 100050: Windows error 50: \S")
        self.assertEqual(lines[1:], ["99", "0", "0"])
        if not tarq.UNDER_WINE:
            # The line errors a failing CTS query takes from the device are kept for the next query.
            self.assertEqual(session.run("fault COM1 lineerror 0x8", "ZTKGetStatus2 1, 5, 0",
                                         "ZTKGetStatus2 1, 1, 0; print V_ZTK"),
                             ["error 100050: Windows error 50: The request is not supported.", "64"])

    @FAULTS_ON_POSIX_ONLY
    def test_bad_channels_and_status_codes_and_a_failing_query_leave_v_ztk(self):
        session = self.session()
        session.run("ZTKOperationsPort2 COM1")
        self.assertEqual(session.run("Variable V_ZTK = 99",
                                     "ZTKGetStatus2 2, 0, 0", "ZTKGetStatus2 -1, 0, 0", "ZTKGetStatus2 NaN, 0, 0",
                                     "ZTKGetStatus2 2, 9, 0", "ZTKGetStatus2 0, 7, 0", "ZTKGetStatus2 1, -1, 0",
                                     "fault COM1 modemstatus 50", "ZTKGetStatus2 0, 5, 0", "print V_ZTK",
                                     "ZTKGetStatus2 0, 0, 0", "print V_ZTK"),
                         [E10020, E10020, E10020, E10020, E10021, E10021,
                          "error 100050: Windows error 50: The request is not supported.", "99", "0"])
        self.assertEqual(session.close(), 1)


if __name__ == "__main__":
    unittest.main()
