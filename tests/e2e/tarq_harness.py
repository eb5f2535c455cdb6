"""Runs tarq as a user would and collects what it prints, for the end-to-end tests.

Under Wine (scripts/test-windows sets WINE_TEST_LINKS and points TARQ at Tarq64.exe's wrapper) the
registry lists the COM ports, each of which opens a link in WINE_TEST_LINKS. The device map a test
gives with --devices is played by pointing those links at the map's devices (a name the map lacks
at nothing), and a --loopback port by a pseudo-terminal pair whose far end echoes: the tests stay
as they are, and the ports they name are Wine's real ones. Such runs share the links, so they run
one at a time.

In the real-driver guest (scripts/test-real-drivers sets ZTK2_REAL_DRIVERS) COM1 of a test's device
map is a USB serial adapter that the kernel's cdc_acm driver runs, with the instrument on the
gadget's end (usb_adapter.py, port_peers.py); the tests are the same, and where the driver acts
otherwise than a pseudo-terminal the test says so."""
import atexit
import os
import select
import shutil
import subprocess
import tempfile
import threading
import tty
import unittest

TARQ = os.environ.get("TARQ", os.path.join(os.path.dirname(__file__), "..", "..", "build", "bin", "tarq"))
WINE_LINKS = os.environ.get("WINE_TEST_LINKS")
UNDER_WINE = WINE_LINKS is not None
IN_GUEST = os.environ.get("ZTK2_REAL_DRIVERS") == "guest"


def patience(seconds):
    """A time-out for tarq's work: longer under Wine, where every program start and system call goes
    through the wineserver, several times slower on a busy machine."""
    return seconds * 4 if UNDER_WINE else seconds


def guest_only(test):
    """A test that needs the real-driver guest's devices."""
    return unittest.skipUnless(IN_GUEST, "needs the real-driver guest (scripts/test-real-drivers)")(test)


def listed_ports(names):
    """The ports tarq lists when a test enters `names` in its device map. Wine's list is the one
    scripts/test-windows registered (the links and the socat pairs), whatever the map holds."""
    if not UNDER_WINE:
        return sorted(names, key=lambda name: int(name[3:]))
    registered = set(os.listdir(WINE_LINKS))
    registered.update(entry.split("=", 1)[0] for entry in os.environ.get("WINE_TEST_PORTS", "").split())
    return sorted(registered, key=lambda name: int(name[3:]))


def port_list_text(names):
    """What ZTKGetPortList2 answers in S_ZTK when a test enters `names` in its device map."""
    return '"%s"' % "".join(name + ";" for name in listed_ports(names))


def skip_under_wine(reason):
    """Leaves a test out of the Wine run: for what Wine's serial layer does differently from
    Windows, or what only tarq's POSIX stand-in can show."""
    return unittest.skipIf(UNDER_WINE, "under Wine: " + reason)


def _with_own_preferences(arguments):
    """The arguments with --prefs naming a fresh temporary directory, unless they name one: no run
    reads or writes the preferences of another run, or of the user."""
    if "--prefs" in arguments:
        return list(arguments)
    directory = tempfile.mkdtemp(prefix="tarq-prefs-")
    atexit.register(shutil.rmtree, directory, True)
    return ["--prefs", directory, *arguments]


class _Echo:
    """The far end of a loopback plug: a pty pair whose master sends back what it gets."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.master)
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)
        self.stopping = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping:
            readable, _, _ = select.select([self.master], [], [], 0.02)
            if readable:
                data = os.read(self.master, 65536)
                while data:
                    data = data[os.write(self.master, data):]

    def close(self):
        self.stopping = True
        self.thread.join()
        os.close(self.master)
        os.close(self.slave)


def _point_wine_ports(arguments):
    """The arguments without --devices and --loopback, whose ports now open where they say; and the
    loopback plugs to close once tarq is done."""
    kept, devices, loopbacks = [], {}, []
    items = iter(arguments)
    for argument in items:
        if argument == "--devices":
            directory = next(items)
            for name in os.listdir(directory):
                devices[name.upper()] = os.path.realpath(os.path.join(directory, name))
        elif argument == "--loopback":
            loopbacks.append(_Echo())
            devices[next(items).upper()] = loopbacks[-1].device
        else:
            kept.append(argument)
    for name in os.listdir(WINE_LINKS):
        point_wine_port(name, devices.get(name.upper()))
    return kept, loopbacks


def point_wine_port(name, device):
    """Under Wine, makes the registered port `name` open `device` (None: nothing) from now on: for a
    test that enters a new device under a name while tarq runs."""
    link = os.path.join(WINE_LINKS, name)
    if not os.path.lexists(link):
        return  # not one of the ports the harness plays
    os.unlink(link)
    os.symlink(device or os.path.join(WINE_LINKS, "..", "absent"), link)


def command(arguments):
    """The command line that runs tarq with the arguments, and the loopback plugs to close once it
    is done (under Wine; none elsewhere)."""
    arguments = _with_own_preferences(arguments)
    if not UNDER_WINE:
        return [TARQ, *arguments], []
    kept, loopbacks = _point_wine_ports(arguments)
    return [TARQ, *kept], loopbacks


def run(*arguments, stdin="", timeout=30):
    """Runs tarq with the arguments and standard input; returns (status, stdout, stderr)."""
    argv, loopbacks = command(arguments)
    try:
        completed = subprocess.run(argv, input=stdin.encode("latin-1"), capture_output=True,
                                   timeout=patience(timeout))
    finally:
        for loopback in loopbacks:
            loopback.close()
    return completed.returncode, completed.stdout.decode("latin-1"), completed.stderr.decode("latin-1")


def start(*arguments):
    """Starts tarq with its standard input on a pipe, for tests that talk to it while it runs."""
    argv, loopbacks = command(arguments)
    for loopback in loopbacks:
        atexit.register(loopback.close)
    return subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
