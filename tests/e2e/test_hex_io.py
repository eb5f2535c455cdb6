"""The hex reads and writes typed into tarq, with the test playing the instrument on the other end
of a pseudo-terminal pair: digit groups of each width sent back to back, values read into
variables and across waves with the wave's signedness, the lines of the wave write, time-outs,
and what a zero byte in the middle of a group counts as."""
import os
import time
import unittest

from port_peers import one_port_session, wait_for
from tarq_harness import skip_under_wine

E134 = "error 134: Timed out while reading."
E911 = "error 911: Hex reads and writes do not work on text waves."
E912 = "error 912: Hex reads do not work on string variables."
E414 = "error 414: Index out of range."
E135 = "error 135: Timed out while writing."
E330 = "error 330: The wave does not exist."
E2006 = "error 2006: The text is too long for its buffer."


class HexTest(unittest.TestCase):
    def setUp(self):
        self.peer = one_port_session(self)
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1"), [])

    def run_lines(self, *lines):
        return self.session.run(*lines)

    def send(self, data):
        os.write(self.peer, data)

    def take(self):
        try:
            return os.read(self.peer, 65536)
        except BlockingIOError:
            return b""

    def assertSends(self, lines, expected, printed=()):
        """The lines print `printed` and the peer gets exactly `expected`."""
        self.assertEqual(self.run_lines(*lines), list(printed))
        got = b""

        def gathered():
            nonlocal got
            got += self.take()
            return len(got) >= len(expected)

        wait_for(gathered)
        # The writes were done when tarq went on; give the pty a moment to pass on any extra.
        time.sleep(0.05)
        self.assertEqual(got + self.take(), expected)


class WriteHex(HexTest):
    def test_numbers_go_as_groups_of_the_width_with_nothing_between(self):
        cases = [
            ("ZTKWriteHex2 1, 2, 255", b"0102FF", 3),
            ("ZTKWriteHex2/W 1, 2", b"00010002", 2),
            ("ZTKWriteHex2/W 255", b"00FF", 1),
            ("ZTKWriteHex2 4096", b"1000", 1),  # the text grows beyond the width
            ("ZTKWriteHex2/L -1, 10", b"FFFFFFFF0000000A", 2),
            ("ZTKWriteHex2/L/W -1", b"FFFF", 1),  # /W wins
            ("ZTKWriteHex2 -129, -300, 65535.7", b"7FFFFFFFD4FFFF", 3),
        ]
        for line, expected, count in cases:
            with self.subTest(line=line):
                self.assertSends([line, "print V_ZTK"], expected, [str(count)])

    @skip_under_wine("the write that stays pending is a fault of tarq's POSIX serial stand-in; this test on Linux "
                     "covers it")
    def test_a_write_that_times_out_ends_the_list(self):
        self.assertSends(["fault COM1 writepending -1", "Variable V_ZTK = 7", "ZTKWriteHex2/O=0.05 1, 2", "print V_ZTK",
                          "Variable V_ZTK = 7", "ZTKWriteHex2/O=0.05/Q 1, 2", "print V_ZTK"], b"", [E135, "0", "0"])


class WriteHexWave(HexTest):
    def test_default_lines_have_no_leader_separator_or_terminator(self):
        self.assertSends(["Make/N=2 w = {1, 2}", "Variable V_ZTK = 5", "ZTKWriteHexWave2 w", "print V_ZTK"], b"0102", ["0"])

    def test_lines_put_the_parts_of_f_around_the_values_of_every_wave(self):
        self.run_lines("Make/N=2 a = {1, 2}", "Make/Y=5/N=2 z = {cmplx(10, -1), cmplx(11, 255)}",
                       "Make/Y=72/N=2 b = {200, 201}")
        self.assertSends(['ZTKWriteHexWave2/F={"<", ", ", ">\\r"} a, z, b'],
                         b"<01, 0A, FF, C8>\r<02, 0B, FF, C9>\r")
        # A part left out keeps its default; an empty separator puts the values side by side.
        self.assertSends(['ZTKWriteHexWave2/W/F={, "", "\\n"}/R=[1, 1] a, b'], b"000200C9\n")
        # Each line loses its last separator, whatever its length.
        self.assertSends(['ZTKWriteHexWave2/F={"", "--------", ";"} a'], b"01;02;")

    def test_a_range_past_the_wave_writes_the_lines_before_it_and_an_empty_range_nothing(self):
        self.run_lines("Make/N=2 a = {1, 2}")
        self.assertSends(["ZTKWriteHexWave2/R=[1, 2] a", "print V_ZTK"], b"02", [E414, "0"])
        self.assertSends(["Variable V_ZTK = 3", "ZTKWriteHexWave2/R=[2, 1] a", "print V_ZTK"], b"", ["0"])

    def test_refusals_before_the_lines_leave_v_ztk_and_those_in_a_line_set_it(self):
        self.run_lines("Make/N=2 a = {1, 2}", "Make/T/N=2 t", "Variable V_ZTK = 7")
        self.assertSends(["ZTKWriteHexWave2 none", "print V_ZTK",
                          'ZTKWriteHexWave2/F={"%s"} a' % ("x" * 256), "print V_ZTK"], b"", [E330, "7", E2006, "7"])
        self.assertSends(['ZTKWriteHexWave2/F={"%s"}/R=[0, 0] a, none' % ("x" * 255), "print V_ZTK"], b"",
                         [E330, "0"])
        self.assertSends(["Variable V_ZTK = 7", "ZTKWriteHexWave2 a, t", "print V_ZTK"], b"", [E911, "0"])


class ReadHex(HexTest):
    def test_values_are_read_back_to_back_and_unsigned(self):
        cases = [
            ("", b"7FFF", "127, 255, 2"),
            ("/W", b"7fff0001", "32767, 1, 2"),
            ("/L", b"ffffffff00000010", "4294967295, 16, 2"),
            ("", b"1G G", "32, 16, 2"),  # no character is refused: G counts 16, a space -16
        ]
        self.run_lines("Variable v1", "Variable v2")
        for flags, data, printed in cases:
            with self.subTest(flags=flags, data=data):
                self.send(data)
                self.assertEqual(self.run_lines(f"ZTKReadHex2{flags} v1, v2", "print v1, v2, V_ZTK"), [printed])

    def test_a_complex_variable_takes_two_values(self):
        self.send(b"01FE")
        self.assertEqual(self.run_lines("Variable/C z", "ZTKReadHex2 z", "print z, V_ZTK"), ["cmplx(1, 254), 2"])

    def test_a_time_out_keeps_what_was_read_and_counts_it(self):
        self.run_lines("Variable v1 = 5", "Variable v2 = 5")
        self.send(b"7F")
        self.assertEqual(self.run_lines("ZTKReadHex2/O=0.05 v1, v2", "print v1, v2, V_ZTK"), [E134, "127, 5, 1"])
        self.send(b"10F")  # half a group: the second variable keeps its value
        self.assertEqual(self.run_lines("ZTKReadHex2/O=0.05/Q v1, v2", "print v1, v2, V_ZTK"), ["16, 5, 1"])

    def test_a_string_variable_ends_the_read(self):
        self.send(b"0102")
        self.assertEqual(self.run_lines("Variable v1", 'String s = "x"', "ZTKReadHex2 v1, s, v1",
                                        "print v1, s, V_ZTK"), [E912, '1, "x", 1'])

    def test_a_zero_byte_ends_a_group_early_and_the_digits_it_cut_off_count_as_zero(self):
        # The next group starts right after the zero byte.
        self.send(b"7\x00" + b"41" + b"\x00" + b"12\x00")
        self.assertEqual(self.run_lines("Make/Y=72/N=3 b", "Variable v", "ZTKReadHexWave2 b", "ZTKReadHex2/L v",
                                        "print b, v"), ["{112, 65, 0}, %d" % 0x12000000])


class ReadHexWave(HexTest):
    def test_signedness_follows_the_wave_type(self):
        cases = [
            ("/L", "/Y=32", b"ffffffff", "{-1}"),
            ("/L", "/Y=96", b"ffffffff", "{4294967295}"),
            ("", "", b"80", "{-128}"),          # floating-point waves read signed
            ("/W", "/Y=2", b"8000", "{-32768}"),
            # Wider waves show the signedness the value was read with.
            ("/W", "/Y=32", b"ffff", "{-1}"),
            ("/W", "/Y=96", b"ffff", "{65535}"),
            ("/L", "/Y=192", b"80000000", "{2147483648}"),
            ("/L", "/Y=128", b"80000000", "{-2147483648}"),
            ("/W", "/Y=8", b"0180", "{-128}"),  # the byte wave keeps the low byte of 384
        ]
        for flags, make, data, printed in cases:
            with self.subTest(flags=flags, make=make):
                self.send(data)
                self.assertEqual(self.run_lines(f"Make/O{make}/N=1 w", f"ZTKReadHexWave2{flags} w", "print w, V_ZTK"),
                                 [printed + ", 1"])

    def test_points_are_read_across_the_waves(self):
        self.send(b"010203040506070809")
        self.assertEqual(self.run_lines("Make/N=3 a", "Make/Y=5/N=3 z", "ZTKReadHexWave2 a, z", "print a, z, V_ZTK"),
                         ["{1, 4, 7}, {cmplx(2, 3), cmplx(5, 6), cmplx(8, 9)}, 9"])

    def test_a_range_past_the_wave_stops_at_its_end_and_counts_the_value_read(self):
        self.send(b"0A0B0C")
        self.assertEqual(self.run_lines("Make/N=3 a", "ZTKReadHexWave2/R=[1, 3] a", "print a, V_ZTK"),
                         [E414, "{0, 10, 11}, 3"])

    def test_a_missing_or_text_wave_is_refused_where_the_read_reaches_it(self):
        self.send(b"0102")
        self.assertEqual(self.run_lines("Make/N=2 a", "Make/T/N=2 t", "Variable V_ZTK = 7", "ZTKReadHexWave2 none, a",
                                        "print V_ZTK", "ZTKReadHexWave2 a, t", "print a, V_ZTK",
                                        "ZTKReadHexWave2/R=[1, 1] a, none", "print a, V_ZTK"),
                         [E330, "7", E911, "{1, 0}, 1", E330, "{1, 2}, 1"])


if __name__ == "__main__":
    unittest.main()
