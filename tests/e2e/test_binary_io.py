"""The binary operations typed into tarq against a pseudo-terminal pair entered as COM1: the test is
the instrument on the far end, sending and checking raw elements in either byte order."""
import os
import random
import select
import struct
import threading
import time
import unittest

from port_peers import one_port_session

E17 = "error 17: Unknown number type."
E94 = "error 94: Expected a string variable."
E95 = "error 95: Expected a numeric variable."
E134 = "error 134: Timed out while reading."
E135 = "error 135: Timed out while writing."
E374 = "error 374: This operation does not work on text waves."


class BinaryTest(unittest.TestCase):
    arguments = ()

    def setUp(self):
        self.peer = one_port_session(self, *self.arguments)
        self.assertEqual(self.run_lines("ZTKOperationsPort2 COM1"), [])

    def run_lines(self, *lines):
        return self.session.run(*lines)

    def send(self, data):
        os.write(self.peer, data)

    def receive(self, count, timeout=2.0):
        """What the far end gets until count bytes came or the time is up."""
        data = b""
        end = time.monotonic() + timeout
        while len(data) < count and time.monotonic() < end:
            readable, _, _ = select.select([self.peer], [], [], 0.02)
            if readable:
                data += os.read(self.peer, count - len(data))
        return data

    def assertSent(self, expected):
        self.assertEqual(self.receive(len(expected)), expected)
        self.assertEqual(self.receive(1, timeout=0.05), b"", "more bytes than expected")


class Writes(BinaryTest):
    def test_numbers_go_out_high_byte_first_unless_b(self):
        cases = [
            ("ZTKWriteBinary2/TYPE=16 258", b"\x01\x02", "1"),
            ("ZTKWriteBinary2/TYPE=16/B 258", b"\x02\x01", "1"),
            ("ZTKWriteBinary2 300, -1", b"\x2c\xff", "2"),  # type 8: the low byte
            ("ZTKWriteBinary2/TYPE=2 1.5", b"\x3f\xc0\x00\x00", "1"),
            ("ZTKWriteBinary2/TYPE=3 1.5", b"\x3f\xc0\x00\x00", "1"),  # complex bit dropped
            ("ZTKWriteBinary2/TYPE=4/B -2", struct.pack("<d", -2), "1"),
            ("ZTKWriteBinary2/TYPE=96 -1, 3e9", b"\xff\xff\xff\xff\xb2\xd0\x5e\x00", "2"),
            ("ZTKWriteBinary2/TYPE=32 3e9", b"\x80\x00\x00\x00", "1"),  # out of range
            ("ZTKWriteBinary2/TYPE=192/B 1e20", struct.pack("<Q", 1 << 63), "1"),
            ("ZTKWriteBinary2/TYPE=128 -2", b"\xff" * 7 + b"\xfe", "1"),
        ]
        for line, expected, count in cases:
            with self.subTest(line=line):
                self.assertEqual(self.run_lines(line, "print V_ZTK"), [count])
                self.assertSent(expected)

    def test_waves_go_out_whole_converted_to_the_line_type(self):
        self.assertEqual(self.run_lines("Make/Y=16 w16 = {258, -2}", "Make/Y=3/N=2 c = {cmplx(1, -1), cmplx(2, 0.5)}",
                                        "Make d = {1.9, -1, 300}", "Make/Y=4/N=0 none"), [])
        cases = [
            ("ZTKWriteBinaryWave2/TYPE=16/B w16", b"\x02\x01\xfe\xff"),  # the data block as it is
            ("ZTKWriteBinaryWave2/TYPE=16 w16", b"\x01\x02\xff\xfe"),
            ("ZTKWriteBinaryWave2 d", b"\x01\xff\x2c"),
            ("ZTKWriteBinaryWave2/TYPE=2 c", struct.pack(">4f", 1, -1, 2, 0.5)),
            ("ZTKWriteBinaryWave2/TYPE=80/B d, w16", struct.pack("<5H", 1, 65535, 300, 258, 65534)),
            ("ZTKWriteBinaryWave2/TYPE=4 none, w16", struct.pack(">2d", 258, -2)),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(self.run_lines(line, "print V_ZTK"), [str(line.count(",") + 1)])
                self.assertSent(expected)

    def test_a_write_that_times_out(self):
        # Nobody reads: the pty fills and the write cannot end before its deadline.
        lines = self.run_lines("Make/Y=8/N=200000 big", "ZTKWriteBinaryWave2/O=0.2 big, big", "print V_ZTK",
                               "V_ZTK = 5; ZTKWriteBinaryWave2/O=0.2/Q big; print V_ZTK")
        self.assertEqual(lines, [E135, "0", "0"])


class Reads(BinaryTest):
    def test_a_double_wave_reads_one_signed_byte_per_point_by_default(self):
        self.send(bytes([0, 1, 2, 3, 4, 0x80, 0xFF, 0x7F, 1, 2, 42]))
        self.assertEqual(self.run_lines("Make/N=10 w", "ZTKReadBinaryWave2 w", "print V_ZTK, w",
                                        "Variable rest; ZTKReadBinary2/O=1 rest; print rest"),
                         ["1, {0, 1, 2, 3, 4, -128, -1, 127, 1, 2}", "42"])

    def test_a_complex_wave_reads_real_and_imaginary_parts_alternating_and_scales_both(self):
        self.send(struct.pack(">8f", 1, 2, 3, 4, 5, 6, 7, -8))
        self.assertEqual(self.run_lines("Make/Y=3/N=4 c", "ZTKReadBinaryWave2/TYPE=2/Y={1, 2} c", "print V_ZTK, c"),
                         ["1, {cmplx(4, 6), cmplx(8, 10), cmplx(12, 14), cmplx(16, -14)}"])

    def test_waves_of_other_types_in_place_and_through_a_copy(self):
        self.send(struct.pack("<2d", 1.5, -0.25) + b"\x01\x02\xff\x80" + struct.pack(">Q", 2**64 - 1) +
                  b"\x00\x05\x01\x2c")
        self.assertEqual(self.run_lines("Make/N=2 d; Make/Y=8/N=2 b; Make/Y=4/N=1 u; Make/Y=80/N=2 s",
                                        "ZTKReadBinaryWave2/TYPE=4/B d", "ZTKReadBinaryWave2/TYPE=16 b",
                                        "ZTKReadBinaryWave2/TYPE=192 u", "ZTKReadBinaryWave2/TYPE=16/Y={0.5, 2} s",
                                        "print d, b, u, s"),
                         ["{1.5, -0.25}, {2, -128}, {18446744073709551616}, {11, 601}"])

    def test_numeric_variables(self):
        self.send(b"\x00\x00\x00\x05" + struct.pack(">2d", 1.25, -3) + struct.pack("<i", -7) + b"\x00\x01")
        self.assertEqual(self.run_lines("Variable a; Variable/C z; Variable b; Variable c",
                                        "ZTKReadBinary2/TYPE=32/Y={1, 10} a; print V_ZTK, a",
                                        "ZTKReadBinary2/TYPE=5 z; print V_ZTK, z",
                                        "ZTKReadBinary2/TYPE=32/B/O=0.2 b, c", "print V_ZTK, b",
                                        "ZTKReadBinary2/O=0.1 a", "print V_ZTK, a",
                                        "ZTKReadBinary2/O=0.1/Q a", "print V_ZTK"),
                         ["1, 60", "2, cmplx(1.25, -3)", E134, "1, -7", E134, "0, 60", "0"])

    def test_strings_of_a_length_or_up_to_a_terminator(self):
        self.send(b"a\x00b\x00cAB\rCD")
        self.assertEqual(self.run_lines("String s; String t",
                                        "ZTKReadBinary2/S=5 s; print V_ZTK, s",
                                        'ZTKReadBinary2/S=10/T="\\r" s; print V_ZTK, s',
                                        "ZTKReadBinary2/S=2 t; print t"),
                         ['1, "a\\x00b\\x00c"', '1, "AB"', '"CD"'])

    def test_a_string_that_times_out_keeps_what_came(self):
        for terminators in ("", '/T=","'):
            with self.subTest(terminators=terminators):
                self.send(b"abc")
                self.assertEqual(self.run_lines(f"String s; ZTKReadBinary2/S=5/O=0.2{terminators} s",
                                                "print V_ZTK, s"), [E134, '0, "abc"'])
                self.send(b"xy")
                self.assertEqual(self.run_lines(f"ZTKReadBinary2/S=5/O=0.2/Q{terminators} s", "print V_ZTK, s"),
                                 ['0, "xy"'])

    def test_variables_of_the_wrong_kind(self):
        self.send(b"\x07xyz")
        self.assertEqual(self.run_lines("Variable n; String s",
                                        "ZTKReadBinary2 n, s, n", "print V_ZTK, n",
                                        "ZTKReadBinary2/S=3 s, n", "print V_ZTK, s"),
                         [E95, "1, 7", E94, '1, "xyz"'])


    def test_bytes_that_trickle_in_while_a_read_waits_are_all_taken(self):
        # Most attempts find nothing: under Wine each of them goes pending and is cancelled, and a
        # byte that completes it in the meantime must be kept. The first bytes go straight into
        # the wave, the last through the input buffer.
        rng = random.Random(15)
        data = bytes(rng.randrange(256) for _ in range(1500))

        def trickle():
            for byte in data:
                os.write(self.peer, bytes([byte]))
                time.sleep(rng.uniform(0, 0.002))

        feeder = threading.Thread(target=trickle)
        self.run_lines("Make/Y=72/N=1500 w")
        feeder.start()
        out = self.session.run("ZTKReadBinaryWave2/TYPE=72/O=30 w", "print V_ZTK, w", timeout=60)
        feeder.join()
        self.assertEqual(out, ["1, {%s}" % ", ".join(str(byte) for byte in data)])


class Types(BinaryTest):
    def test_type_1_and_text_are_374_and_an_unknown_code_17_with_v_ztk_0(self):
        self.run_lines("Make/N=2 w; Make/T t; Variable v")
        operations = ["ZTKReadBinary2{} v", "ZTKReadBinaryWave2{} w", "ZTKWriteBinary2{} 1", "ZTKWriteBinaryWave2{} w"]
        for operation in operations:
            for flag, error in (("/TYPE=1", E374), ("/TYPE=0", E374), ("/TYPE=6", E17), ("/TYPE=256", E17)):
                with self.subTest(line=operation.format(flag)):
                    self.assertEqual(self.run_lines("Variable V_ZTK = 9", operation.format(flag), "print V_ZTK"), [error, "0"])
        self.send(b"\x05\x06")
        self.assertEqual(self.run_lines("ZTKReadBinaryWave2 w, t", "print V_ZTK", "ZTKWriteBinaryWave2 w, t", "print V_ZTK",
                                        "ZTKWriteBinaryWave2 t", "print V_ZTK"), [E374, "1", E374, "1", E374, "0"])
        self.assertSent(b"\x05\x06")

    def test_the_string_mode_does_not_look_at_the_type(self):
        self.send(b"ok")
        self.assertEqual(self.run_lines("String s; ZTKReadBinary2/S=2/TYPE=6 s; print s"), ['"ok"'])


class WavesThroughTheHost(BinaryTest):
    """Waves whose header the library cannot read: their type, size and data come by host calls."""
    arguments = ("--wave-layout", "2")

    def test_a_wave_read_and_written_through_host_calls(self):
        self.send(b"\x00\x01\x00\x02")
        self.assertEqual(self.run_lines("Make/Y=2/N=2 f", "ZTKReadBinaryWave2/TYPE=80 f", "print f",
                                        "ZTKWriteBinaryWave2/TYPE=16/B f"), ["{1, 2}"])
        self.assertSent(b"\x01\x00\x02\x00")


if __name__ == "__main__":
    unittest.main()
