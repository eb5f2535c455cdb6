"""Runs tarq as a user would and collects what it prints, for the end-to-end tests."""
import os
import subprocess

TARQ = os.environ.get("TARQ", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin", "tarq"))


def run(*arguments, stdin="", timeout=30):
    """Runs tarq with the arguments and standard input; returns (status, stdout, stderr)."""
    completed = subprocess.run([TARQ, *arguments], input=stdin.encode("latin-1"), capture_output=True,
                               timeout=timeout)
    return completed.returncode, completed.stdout.decode("latin-1"), completed.stderr.decode("latin-1")


def start(*arguments):
    """Starts tarq with its standard input on a pipe, for tests that talk to it while it runs."""
    return subprocess.Popen([TARQ, *arguments], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
