"""The examples users are shown run as printed: every operation's example in `help NAME`, and
every tarq block of the README, each in a fresh tarq with a loopback port (COM1, or the name after
"tarq" on the block's first line). What a command
prints is written after it as `// TEXT`; a line holding only `// TEXT` is one more line of it."""
import os
import re
import unittest

import tarq_harness

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")


def comment_start(line):
    """Where the line's `//` comment starts (not inside a string), or -1."""
    in_string = escaped = False
    for i, c in enumerate(line):
        if in_string:
            if escaped:
                escaped = False
            elif c == "\\":
                escaped = True
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif line.startswith("//", i):
            return i
    return -1


def expected_output(lines, port):
    """The lines an example says it prints. The port list it shows is the loopback port alone; under
    Wine it is the ports Wine has, whatever the example's port."""
    expected = []
    for line in lines:
        start = comment_start(line)
        if start >= 0:
            text = line[start + 2:].removeprefix(" ")
            if "ZTKGetPortList2" in line[:start] and text == '"%s;"' % port:
                text = tarq_harness.port_list_text([port])
            expected.append(text)
    return expected


def run_example(test, lines, label, port="COM1"):
    status, out, err = tarq_harness.run("--loopback", port, stdin="\n".join(lines) + "\n")
    expected = expected_output(lines, port)
    test.assertEqual(out.splitlines(), expected, f"{label}:\n" + "\n".join(lines) + f"\nstderr: {err}")
    test.assertEqual(status, 1 if any(line.startswith("error") for line in expected) else 0, label)


def help_example(name):
    """The example lines of `help NAME`."""
    status, out, _ = tarq_harness.run("-c", "help " + name)
    lines = out.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("Example"))
    return [line[2:] for line in lines[start + 1:]]


class HelpExamples(unittest.TestCase):
    def test_every_operation_has_a_working_example(self):
        status, out, _ = tarq_harness.run("-c", "operations")
        names = [line.split(" ")[0] for line in out.splitlines()]
        self.assertEqual(len(names), 20)  # the nineteen and ZTKGetModemLines2
        for name in names:
            with self.subTest(name):
                example = help_example(name)
                self.assertTrue(example, name)
                run_example(self, example, "help " + name)

    def test_help_lists_commands_and_operations_and_refuses_unknown_names(self):
        status, out, _ = tarq_harness.run("-c", "help")
        self.assertEqual(status, 0)
        self.assertIn("  help [NAME]", out)
        self.assertRegex(out, r"\n  ZTKReadWave2 +read text items into the points of waves\n")
        status, out, _ = tarq_harness.run("-c", "help ztkread2")
        self.assertTrue(out.startswith("ZTKRead2 /N=number:maxChars"), out)
        status, out, _ = tarq_harness.run("-c", "help NoSuchThing")
        self.assertEqual(status, 1)
        self.assertIn("no help for NoSuchThing", out)


class Hints(unittest.TestCase):
    def test_failures_say_what_to_do_next_on_standard_error(self):
        cases = [
            ("ZTKRead2 v", "error 10035:", "hint: choose one, e.g. ZTKOperationsPort2 COM1"),
            ("ZTKOperationsPort2 COM1; ZTKRead2/O=0.05 v", "error 134:", "give a longer /O, or /Q"),
            ("ZTKRead2 /Z v", "error 2109:", "hint: help ZTKRead2 shows the template and an example"),
            ("print nothing", "error 2104:", "hint: make it first with Variable, String or Make"),
            ("frobnicate", "error: unknown command frobnicate", "hint: help lists the commands and operations"),
        ]
        for command, error, hint in cases:
            with self.subTest(command):
                status, out, err = tarq_harness.run("--loopback", "COM1", "-c", "Variable v", "-c", command)
                self.assertEqual(status, 1)
                self.assertTrue(out.startswith(error), out)
                self.assertNotIn("hint", out)
                self.assertIn(hint, err)


class ReadmeExamples(unittest.TestCase):
    def test_every_tarq_block_runs_as_printed(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as readme:
            blocks = re.findall(r"^```tarq *(\w*)\n(.*?)^```", readme.read(), re.M | re.S)
        self.assertTrue(blocks)
        for i, (port, block) in enumerate(blocks):
            with self.subTest(block=i):
                run_example(self, block.splitlines(), f"README block {i}", port or "COM1")


if __name__ == "__main__":
    unittest.main()
