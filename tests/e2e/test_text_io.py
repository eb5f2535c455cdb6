"""The text reads and writes typed into tarq against pseudo-terminal pairs in a device map: the
test plays the instrument on the far end, sending what tarq reads and reading what tarq sends."""
import os
import random
import threading
import time
import unittest

from port_peers import one_port_session

E134 = "error 134: Timed out while reading."
E2006 = "error 2006: The text is too long for its buffer."
E414 = "error 414: Index out of range."


class TextIo(unittest.TestCase):
    def setUp(self):
        self.far = one_port_session(self)
        self.session.run("ZTKOperationsPort2 COM1")

    def send(self, data):
        done = 0
        while done < len(data):
            try:
                done += os.write(self.far, data[done:done + 65536])
            except BlockingIOError:
                time.sleep(0.001)

    def assertSent(self, expected, timeout=5.0):
        """tarq sent exactly these bytes: they came, and nothing more is waiting after them."""
        got = b""
        end = time.monotonic() + timeout
        while len(got) < len(expected) and time.monotonic() < end:
            try:
                got += os.read(self.far, 65536)
            except BlockingIOError:
                time.sleep(0.002)
        try:
            got += os.read(self.far, 65536)
        except BlockingIOError:
            pass
        self.assertEqual(got, expected)

    def test_a_query_and_its_answer_into_numbers_a_complex_number_and_a_text(self):
        run = self.session.run
        run("Variable volts; Variable amps; Variable/C z; String unit")
        self.assertEqual(run('ZTKWrite2 "MEAS?\\r\\x00"', "print V_ZTK"), ["1"])
        self.assertSent(b"MEAS?\r\0")
        self.send(b"1.5,2.5\r1.5,2.5\r volts \r")
        self.assertEqual(run("ZTKRead2/O=5 volts, amps, z, unit", "print volts, amps, z, unit, V_ZTK"),
                         ['1.5, 2.5, cmplx(1.5, 2.5), " volts ", 5'])

    def test_a_time_out_keeps_the_partial_text_uncounted_and_q_makes_it_no_error(self):
        run = self.session.run
        run("String s; Variable x = 3")
        self.send(b"abc")
        self.assertEqual(run("ZTKRead2/O=0.1 s", "print s, V_ZTK"), [E134, '"abc", 0'])
        self.send(b"de")
        self.assertEqual(run("ZTKRead2/O=0.1/Q s", "print s, V_ZTK"), ['"de", 0'])
        self.assertEqual(run("ZTKRead2/O=0.1 x", "print x, V_ZTK"), [E134, "3, 0"])
        # What follows an item stays in the port for the next read.
        self.send(b"12;34;")
        self.assertEqual(run('ZTKRead2/O=5/T=";" x', "print x", 'ZTKRead2/O=5/T=";" s', "print s"),
                         ["12", '"34"'])

    def test_waves_are_read_point_by_point_and_a_short_wave_stops_the_read(self):
        run = self.session.run
        run("Make/N=5 a; Make/N=3 b; Make/T/N=2 names")
        self.send(b"1,2,3,4,5,6,7,8,9,10,")
        self.assertEqual(run("ZTKReadWave2/O=5 a, b", "print a, b, V_ZTK"),
                         [E414, "{1, 3, 5, 7, 0}, {2, 4, 6}, 8"])
        self.assertEqual(run("ZTKReadWave2/O=5/R=[0,0] names, a", "print names, a, V_ZTK"),
                         ['{"9", ""}, {10, 3, 5, 7, 0}, 2'])

    def test_waves_go_out_as_the_columns_of_a_table(self):
        run = self.session.run
        run("Make/N=3 t = {0.5, 1, 1.5}; Make/N=3 v = {3.14159, -2.9, 1e30}; Make/T/N=3 tag = {\"a\", \"b\", \"c\"}")
        run("ZTKWriteWave2 t, v")
        self.assertSent(b"0.5\t3.14159\r1\t-2.9\r1.5\t1e+30\r")
        run('ZTKWriteWave2/F={"%5.2f", "#", ","}/R=[0,1] v, tag', 'ZTKWriteWave2/F={"%x", "", "", "\\n"}/R=[1,1] v')
        self.assertSent(b"# 3.14,a\r#-2.90,b\rfffffffe\n")
        # A line over 100,000 bytes is refused before any of it goes out; the lines before it went.
        run("Make/T/N=3 long", 'long[1] = "' + "x" * 100_001 + '"')
        self.assertEqual(run('ZTKWriteWave2/F={"%g", "<"} long', 'ZTKWrite2 "end"', "print V_ZTK"), [E2006, "1"])
        self.assertSent(b"<\rend")

    def test_two_hundred_thousand_numbers_arrive_exactly(self):
        rng = random.Random(7)
        numbers = [rng.uniform(-1e6, 1e6) for _ in range(200_000)]
        numbers[::97] = [float(i) for i in range(len(numbers[::97]))]
        data = (",".join(repr(n) for n in numbers) + "\r").encode()
        self.assertEqual(self.session.run("Make/N=200000 w", "ZTKOpenPort2 COM1"), [])
        feeder = threading.Thread(target=self.send, args=(data,))
        feeder.start()
        out = self.session.run("ZTKReadWave2/O=60 w", "print V_ZTK", "print w", timeout=120)
        feeder.join()
        self.assertEqual(out[0], "200000")
        self.assertEqual([float(text) for text in out[1].strip("{}").split(", ")], numbers)


if __name__ == "__main__":
    unittest.main()
