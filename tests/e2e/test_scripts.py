"""Golden-file tests: every scripts/*.tarq is run through tarq and what it prints must equal the
script's .expected file byte for byte.

Directive comments at the top of a script:
  // tarq: ARGS    run the script with these extra arguments; several such lines give several
                   runs, each of which must print the same; without one the script runs once
  // status: N     the exit status every run must end with (default 0)
UPDATE_EXPECTED=1 writes the .expected files from what tarq prints instead of comparing.
"""
import glob
import os
import shlex
import unittest

import tarq_harness as tarq

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scripts")


def directives(path):
    runs, status = [], 0
    with open(path, encoding="latin-1") as script:
        for line in script:
            line = line.strip()
            if line.startswith("// tarq:"):
                runs.append(shlex.split(line[len("// tarq:"):]))
            elif line.startswith("// status:"):
                status = int(line[len("// status:"):])
    return runs or [[]], status


class Scripts(unittest.TestCase):
    def test_every_script_prints_what_is_expected(self):
        paths = sorted(glob.glob(os.path.join(SCRIPTS, "*.tarq")))
        self.assertTrue(paths, "no scripts in " + SCRIPTS)
        for path in paths:
            expected_path = os.path.splitext(path)[0] + ".expected"
            runs, status = directives(path)
            for arguments in runs:
                with self.subTest(script=os.path.basename(path), arguments=arguments):
                    code, out, err = tarq.run(*arguments, path)
                    if os.environ.get("UPDATE_EXPECTED"):
                        with open(expected_path, "w", encoding="latin-1", newline="") as expected:
                            expected.write(out)
                    with open(expected_path, encoding="latin-1", newline="") as expected:
                        self.assertEqual(out, expected.read(), err)
                    self.assertEqual(code, status, err)


if __name__ == "__main__":
    unittest.main()
