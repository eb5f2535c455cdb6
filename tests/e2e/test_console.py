"""tarq's console: loading ZTK2, host options, scripts, exit status and the session's end."""
import os
import signal
import tempfile
import time
import unittest

import tarq_harness as tarq

TEMPLATES = [
    "ZTKGetPortList2 /SCAN",
    "ZTKOpenPort2 name:portName",
    "ZTKClosePort2 name:portName",
    "ZTKTerminalPort2 [name:portName]",
    "ZTKOperationsPort2 [name:portName]",
    "ZTK2 /P=name:portName abort, baud=number:baudRate, buffer=number:buffer, databits=number:databits, "
    "echo=number:echo, in=number:inputHandshake, killio, line=number:online, out=number:outputHandshake, "
    "parity=number:parity, port=number:port, stopbits=number:stopbits, terminalEOL=number:terminalEOL, "
    "resetPorts, rts=number:rts, testMode=number:testMode, DumpTestBuffer, setDTR=number:setDTR, "
    "setRTS=number:setRTS, pulseDTR=number:pulseDTR, pulseRTS=number:pulseRTS, sendBreak=number:sendBreak, "
    "hupcl=number:hupcl",
    "ZTKGetStatus2 number:channelNumber, number:whichStatus, number:options",
    "ZTKRead2 /N=number:maxChars /O=number:timeOutSeconds /Q /T=string:terminator varName[100]:varNames",
    "ZTKReadWave2 /N=number:maxChars /O=number:timeOutSeconds /Q /R=[number:start,number:end] "
    "/T=string:terminator wave[100]:waves",
    "ZTKReadBinary2 /B /O=number:timeOutSeconds /Q /S=number:strLen /T=string:terminators "
    "/TYPE=number:dataType /Y={number:offset, number:multiplier} varName[100]:varNames",
    "ZTKReadBinaryWave2 /B /O=number:timeOutSeconds /Q /TYPE=number:dataType "
    "/Y={number:offset, number:multiplier} wave[100]:waves",
    "ZTKReadHex2 /L /O=number:timeOutSeconds /Q /W varName[100]:varNames",
    "ZTKReadHexWave2 /L /O=number:timeOutSeconds /Q /R=[number:start,number:end] /W wave[100]:waves",
    "ZTKWrite2 /O=number:timeOutSeconds /Q string:str",
    "ZTKWriteWave2 /F={string:numericFormat[, string:leader, string:separator, string:terminator]} "
    "/O=number:timeOutSeconds /Q /R=[number:start,number:end] wave[100]:waves",
    "ZTKWriteBinary2 /B /O=number:timeOutSeconds /Q /TYPE=number:dataType number[100]:numbers",
    "ZTKWriteBinaryWave2 /B /O=number:timeOutSeconds /Q /TYPE=number:dataType wave[100]:waves",
    "ZTKWriteHex2 /L /O=number:timeOutSeconds /Q /W number[100]:numbers",
    "ZTKWriteHexWave2 /F={string:leader, string:separator, string:terminator} /L /O=number:timeOutSeconds /Q "
    "/R=[number:start,number:end] /W wave[100]:waves",
    # Beyond the nineteen, registered after them so that their numbers stay as they were.
    "ZTKGetModemLines2 /P=name:portName",
]


class Operations(unittest.TestCase):
    def test_lists_the_templates_in_registration_order_the_nineteen_first(self):
        for call_form in ("record", "io"):
            with self.subTest(call_form=call_form):
                status, out, _ = tarq.run("--call-form", call_form, "-c", "operations")
                self.assertEqual(status, 0)
                self.assertEqual(out.splitlines(), TEMPLATES)

    @tarq.skip_under_wine("Tarq64.exe's version resource is fixed when it is built, so only 8.0.4.0 can be "
                          "given (test_wine's test_the_version_comes_from_tarq64s_resource_when_the_query_is_refused); "
                          "this test on Linux covers the others")
    def test_version_from_the_executable_when_the_query_is_refused(self):
        for version, starts in (("8.0.4.0", True), ("8.10.0.3", True), ("8.0.0.0", True), ("7.9.9.9", False)):
            with self.subTest(version=version):
                status, out, _ = tarq.run("--host-version", "file:" + version, "-c", "operations")
                self.assertEqual(status, 0 if starts else 1)
                self.assertEqual(len(out.splitlines()), len(TEMPLATES) if starts else 1)

    def test_a_host_older_than_8_is_refused_with_10018_and_registers_nothing(self):
        status, out, _ = tarq.run("--host-version", "799", "-c", "operations")
        self.assertEqual(status, 1)
        lines = out.splitlines()
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].startswith("error 10018"), lines)

    def test_exactly_800_is_accepted_and_the_memory_table_requested(self):
        status, out, err = tarq.run("--host-version", "800", "--trace", "-c", "operations")
        self.assertEqual(status, 0)
        self.assertEqual(len(out.splitlines()), len(TEMPLATES))
        self.assertIn("host call 292", err)


class Commands(unittest.TestCase):
    def test_unknown_command_fails_the_session_but_the_script_goes_on(self):
        status, out, _ = tarq.run(stdin="frobnicate now\n// a comment\n\noperations\n")
        self.assertEqual(status, 1)
        lines = out.splitlines()
        self.assertEqual(lines[0], "error: unknown command frobnicate")
        self.assertEqual(lines[1:], TEMPLATES)

    def test_script_file_and_quit(self):
        with tempfile.NamedTemporaryFile("w", suffix=".tarq", delete=False) as script:
            script.write("quit\noperations\n")
        try:
            status, out, _ = tarq.run(script.name)
        finally:
            os.unlink(script.name)
        self.assertEqual((status, out), (0, ""))

    def test_help_lists_the_host_commands(self):
        status, out, _ = tarq.run("-c", "help")
        self.assertEqual(status, 0)
        for command in ("operations", "help", "quit"):
            self.assertIn(command, out)

    def test_option_errors_and_help(self):
        status, out, _ = tarq.run("--help")
        self.assertEqual(status, 0)
        for option in ("-c", "--lib", "--call-form", "--host-version", "--memory-table", "--trace"):
            self.assertIn(option, out)
        status, _, err = tarq.run("--call-form", "sideways")
        self.assertEqual(status, 2)
        self.assertIn("--call-form", err)

    def test_a_mistake_prints_its_reason_and_where_help_is(self):
        hint = "Try 'tarq --help' for more information."
        cases = [
            (("--call-form", "sideways"), "--call-form takes record or io"),
            (("--frob",), "unknown option --frob"),
            (("--scrollback", "0"), "--scrollback takes a number from 1 to 1099511627776"),
            (("--scrollback", "1.5"), "--scrollback takes a number from 1 to 1099511627776"),
            (("--scrollback-bytes", "2e12"), "--scrollback-bytes takes a number from 1 to 1099511627776"),
            (("--tick-count", "4294967296"), "--tick-count takes a number from 0 to 4294967295"),
            (("--tick-count", "-1"), "--tick-count takes a number from 0 to 4294967295"),
            (("--baud", "fast"), "--baud takes a rate such as 115200"),
            (("--baud", "9600x"), "--baud takes a rate such as 115200"),
            # A rate in another form the operations take is read; only its place is wrong.
            (("--baud", "1.152e5"), "--baud goes with --terminal"),
        ]
        for arguments, reason in cases:
            with self.subTest(arguments=arguments):
                status, out, err = tarq.run(*arguments)
                # Windows' C runtime writes standard error in text mode.
                self.assertEqual((status, out, err.replace("\r\n", "\n")), (2, "", "tarq: %s\n%s\n" % (reason, hint)))

    def test_numbers_in_the_forms_the_operations_take(self):
        for arguments in (("--scrollback", "1e12"), ("--scrollback-bytes", "0x1000"), ("--tick-count", "4.294967e9"),
                          ("--scrollback", "10000.0")):
            with self.subTest(arguments=arguments):
                self.assertEqual(tarq.run(*arguments, "-c", "print 1"), (0, "1\n", ""))

    def test_the_usage_names_every_exit_status(self):
        status, out, _ = tarq.run("--help")
        self.assertEqual(status, 0)
        words = " ".join(out.split())  # however the text is wrapped
        self.assertIn("Exit status: 0 when every command ran; 1 when the library refused to start or any command "
                      "failed; 2 for a mistake on the command line", words)

    def test_a_missing_library_is_reported(self):
        status, _, err = tarq.run("--lib", "/nonexistent/libztk2.so", "-c", "operations")
        self.assertEqual(status, 1)
        self.assertIn("cannot load", err)


class SessionEnd(unittest.TestCase):
    def wait_for(self, process, text, timeout=10):
        deadline = time.monotonic() + timeout
        seen = b""
        os.set_blocking(process.stderr.fileno(), False)
        while time.monotonic() < deadline:
            chunk = process.stderr.read() or b""
            seen += chunk
            if text.encode() in seen:
                return seen.decode()
            time.sleep(0.01)
        self.fail(f"{text!r} not seen in {seen.decode()!r}")

    @tarq.skip_under_wine("Wine ends a Windows program on SIGTERM without telling it; this test on Linux covers it "
                          "(test_cleanup_at_end_of_input shows the cleanup here)")
    def test_idle_messages_while_waiting_and_cleanup_on_sigterm(self):
        process = tarq.start("--trace")
        try:
            self.wait_for(process, "message 2 ")
            process.send_signal(signal.SIGTERM)
            process.wait(timeout=10)
            rest = process.stderr.read().decode()
            self.assertIn("message 12 ", rest)
        finally:
            process.kill()
            process.wait()

    def test_cleanup_at_end_of_input(self):
        _, _, err = tarq.run("--trace", stdin="operations\n")
        self.assertEqual(err.count("message 12 "), 1)
        self.assertTrue(err.rstrip().endswith("-> 0"))


if __name__ == "__main__":
    unittest.main()
