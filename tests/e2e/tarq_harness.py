"""Runs tarq as a user would and collects what it prints, for the end-to-end tests."""
import atexit
import os
import shutil
import subprocess
import tempfile

TARQ = os.environ.get("TARQ", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin", "tarq"))


def _with_own_preferences(arguments):
    """The arguments with --prefs naming a fresh temporary directory, unless they name one: no run
    reads or writes the preferences of another run, or of the user."""
    if "--prefs" in arguments:
        return list(arguments)
    directory = tempfile.mkdtemp(prefix="tarq-prefs-")
    atexit.register(shutil.rmtree, directory, True)
    return ["--prefs", directory, *arguments]


def run(*arguments, stdin="", timeout=30):
    """Runs tarq with the arguments and standard input; returns (status, stdout, stderr)."""
    completed = subprocess.run([TARQ, *_with_own_preferences(arguments)], input=stdin.encode("latin-1"),
                               capture_output=True, timeout=timeout)
    return completed.returncode, completed.stdout.decode("latin-1"), completed.stderr.decode("latin-1")


def start(*arguments):
    """Starts tarq with its standard input on a pipe, for tests that talk to it while it runs."""
    return subprocess.Popen([TARQ, *_with_own_preferences(arguments)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
