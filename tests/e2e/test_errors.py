"""Error messages as tarq shows them from the real library file, and the answers a script queues."""
import unittest

import tarq_harness as tarq

# String list 1100 of the library, as the host reads it from the loaded file (latin-1 decoded).
ERROR_TEXTS = {
    10001: "ZTK2 unable to open window",
    10015: "The numeric format must end with a valid numeric conversion character.",
    10016: "Not used.",
    10017: "Not used.",
    10018: "This version of ZTK2 requires Tarq version 8.00 or later",
    10019: "Can\xd5t do ZTKBinaryWaveRead2 or ZTKBinaryWaveWrite2 on a text wave. Use ZTKWaveRead2 or "
           "ZTKWaveWrite2.",
    10038: "Expected the name of an installed port (such as Printer, Modem, COM1, COM2) or 'None'.",
    10041: "The port can't be opened. This machine may not have the specified port or may not be configured to "
           "use the port.",
    10048: "Serial writes are limited to 4 billion bytes at a time.",
    10049: "Buffer size must be from 32 to 100,000,000 bytes",
    10050: "The item length /N must be a whole number from 0 to 9.2e18.",
    10051: "The string length /S must be from 0 to 2147483647 bytes.",
    10052: "RTS is run by the CTS handshake (out=1): turn it off (ZTK2 out=0) to set RTS.",
    10053: "DTR is run by the DTR handshake (in=1): turn it off (ZTK2 in=0) to set DTR.",
    10054: "The port has no modem lines: DTR, RTS and break cannot be set, nor DSR, DCD and RI read.",
    10055: "A line pulse or break lasts from 1 to 60000 milliseconds.",
    10056: "A line is set with 0 (off) or 1 (on).",
    10057: "This system drops DTR and RTS when a port closes: they cannot be kept up (hupcl=0).",
    10058: "The port's device cannot send a break.",
}


class Messages(unittest.TestCase):
    def test_a_host_older_than_8_gets_the_librarys_own_text(self):
        status, out, _ = tarq.run("--host-version", "799", "-c", "operations")
        self.assertEqual(status, 1)
        self.assertEqual(out, "error 10018: This version of ZTK2 requires Tarq version 8.00 or later\n")

    def test_own_codes_read_from_the_library_and_host_codes_from_the_host(self):
        commands = [arg for code in ERROR_TEXTS for arg in ("-c", f"message {code}")]
        status, out, _ = tarq.run(*commands, "-c", "message 10059", "-c", "message 134", "-c", "message -1")
        self.assertEqual(status, 0)
        expected = [f"error {code}: {text}" for code, text in ERROR_TEXTS.items()]
        expected += ["error 10059", "error 134: Timed out while reading.", "error -1: User abort."]
        self.assertEqual(out.splitlines(), expected)

    def test_every_own_code_has_a_text(self):
        commands = [arg for code in range(10001, 10059) for arg in ("-c", f"message {code}")]
        _, out, _ = tarq.run(*commands)
        lines = out.splitlines()
        self.assertEqual(len(lines), 58)
        for code, line in zip(range(10001, 10059), lines):
            self.assertRegex(line, rf"^error {code}: \S")

    def test_message_needs_one_number(self):
        for arguments in ("", "x", "12 13"):
            with self.subTest(arguments=arguments):
                status, out, _ = tarq.run("-c", f"message {arguments}")
                self.assertEqual(status, 1)
                self.assertIn("usage: message CODE", out)


class Answers(unittest.TestCase):
    def test_well_formed_answers_are_queued_silently(self):
        script = ('answer alert OK\nanswer alert cancel Yes no\nanswer file "/tmp/a file.txt"\n'
                  'answer file "/tmp/b.txt" filter 2\nanswer file cancel\n')
        self.assertEqual(tarq.run(stdin=script), (0, "", ""))

    def test_malformed_answers_fail_with_the_usage(self):
        for line in ("answer", "answer alert", "answer alert Maybe", "answer file", 'answer file "/tmp/x',
                     'answer file "/tmp/x" filter', 'answer file "/tmp/x" filter 0', 'answer file "" ',
                     'answer file "/tmp/x" extra', "answer window OK"):
            with self.subTest(line=line):
                status, out, _ = tarq.run(stdin=line + "\n")
                self.assertEqual(status, 1)
                self.assertTrue(out.startswith("error: "), out)
                self.assertIn("usage: answer", out)


if __name__ == "__main__":
    unittest.main()
