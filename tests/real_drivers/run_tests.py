"""Runs test suites inside the real-driver guest and leaves their verdict for the host: the suites'
output goes to the console as unittest prints it, and summary.json in the results folder holds
the counts, each skip and expected failure with its reason, and the tests that failed.

    run_tests.py RESULTS_FOLDER SUITE...     (e2e suites by module name, or this folder's)
"""
import json
import os
import re
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "e2e"), HERE]


class TimedResult(unittest.TextTestResult):
    """Notes how long each test took, for the slowest to be shown at the end."""

    def startTest(self, test):
        self.started = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self.durations = getattr(self, "durations", []) + [(time.monotonic() - self.started, test.id())]


def main(results, names):
    started = time.monotonic()
    suite = unittest.TestSuite()
    for name in names:
        suite.addTests(unittest.defaultTestLoader.loadTestsFromName(name))
    result = unittest.TextTestRunner(stream=sys.stdout, verbosity=2, resultclass=TimedResult).run(suite)
    failed = [test.id() for test, _ in result.failures + result.errors]
    failed += [test.id() + " (passed, though expected to fail)" for test in result.unexpectedSuccesses]
    summary = {
        "ran": result.testsRun,
        "failed": failed,
        "skipped": [[test.id(), reason] for test, reason in result.skipped],
        "expected_failures": [[test.id(), "%s (fails with: %s)" % (_reason(test), _last_line(trace))]
                              for test, trace in result.expectedFailures],
        "seconds": round(time.monotonic() - started, 1),
        "slowest": [[round(seconds, 1), test] for seconds, test in sorted(getattr(result, "durations", []))[-8:]],
    }
    with open(os.path.join(results, "summary.json"), "w") as file:
        json.dump(summary, file, indent=1)
    return 0 if result.wasSuccessful() and not result.unexpectedSuccesses else 1


def _reason(test):
    """The reason an expected failure gives: its test's docstring."""
    return " ".join((getattr(test, test._testMethodName).__doc__ or "").split())


def _last_line(trace):
    """The exception's own line of a traceback (an assertion's diff may follow it)."""
    lines = trace.strip().splitlines()
    return next((line for line in reversed(lines) if re.match(r"\w+(Error|Exception)\b", line)), lines[-1])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
