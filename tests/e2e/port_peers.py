"""Pseudo-terminal pairs entered in a temporary device map, and a tarq session to talk to while it
runs: the library opens each pair's slave end by its port name, the test plays the instrument on
the master end. In the real-driver guest COM1 is the USB adapter instead (entered by its by-id
path, the instrument on the gadget's ttyGS0): the test's "master" is then the gadget's end and its
"slave" a descriptor of the adapter's tty, held as the pty's slave is."""
import fcntl
import os
import select
import shutil
import tempfile
import termios
import time
import tty

import tarq_harness as tarq
import usb_adapter

END = '"--end of commands--"'


# The port that is the USB adapter in the real-driver guest.
ADAPTER_PORT = "COM1"


class PtyMap:
    """A device map directory with ptys (and plain links) entered under port names."""

    def __init__(self):
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-ops-")
        self.masters = {}
        self.slaves = {}

    def is_adapter(self, name):
        return tarq.IN_GUEST and name == ADAPTER_PORT

    def add(self, name):
        if self.is_adapter(name):
            return self._add_adapter(name)
        master, slave = os.openpty()
        tty.setraw(master)
        os.set_blocking(master, False)
        # Holding the slave keeps the pair alive between the library's opens.
        self.masters[name], self.slaves[name] = master, slave
        self.link(name, os.ttyname(slave))
        return master

    def _add_adapter(self, name):
        self.masters[name], self.slaves[name] = usb_adapter.open_line()
        self.link(name, usb_adapter.BY_ID)
        return self.masters[name]

    def hang_up(self, name):
        """The device goes: a pty's far end closes, and the library's end reads end of file and
        fails writes from then on. The adapter is unplugged instead: its far end closing drops
        only DSR and DCD, which a port that ignores the carrier (CLOCAL, as ZTK2 opens it, as
        Windows does) does not take for a failure."""
        if self.is_adapter(name):
            usb_adapter.unplug()
            os.close(self.slaves.pop(name))
        os.close(self.masters.pop(name))

    def replace(self, name):
        """Takes the device under the name away and enters a fresh one (for a pty a new pair; the
        adapter is plugged back in); returns its far end."""
        if name in self.masters:
            self.hang_up(name)
        if name in self.slaves:
            os.close(self.slaves.pop(name))
        link = os.path.join(self.directory, name)
        if os.path.lexists(link):
            os.unlink(link)
        return self.add(name)

    def link(self, name, target):
        os.symlink(target, os.path.join(self.directory, name))
        if tarq.UNDER_WINE:
            tarq.point_wine_port(name, target)

    def device(self, name):
        return os.path.realpath(os.path.join(self.directory, name))

    def queued(self, name):
        """Bytes waiting in the kernel at the library's end of the pair. Under tarq's POSIX stand-in
        an open port's reader takes them into its input queue at once: count what the library holds
        with ZTKGetStatus2 0, 0, 0 instead."""
        return int.from_bytes(fcntl.ioctl(self.slaves[name], termios.FIONREAD, b"\0\0\0\0"), "little")

    def is_open_by_tarq(self, name):
        """The library holds its ports with an exclusive lock; another lock on the device fails.
        Wine takes no lock: there the device is open when another process has it open."""
        if tarq.UNDER_WINE:
            return opened_elsewhere(self.device(name))
        fd = os.open(self.device(name), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            fcntl.flock(fd, fcntl.LOCK_UN)
            return False
        except BlockingIOError:
            return True
        finally:
            os.close(fd)

    def close(self):
        if tarq.IN_GUEST and ADAPTER_PORT in self.masters:
            usb_adapter.read_away(self.masters[ADAPTER_PORT])
        for fd in list(self.masters.values()) + list(self.slaves.values()):
            os.close(fd)
        shutil.rmtree(self.directory, True)


def opened_elsewhere(device):
    """Whether a process other than this one has the device open."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid():
            continue
        try:
            for fd in os.listdir(f"/proc/{pid}/fd"):
                if os.readlink(f"/proc/{pid}/fd/{fd}") == device:
                    return True
        except OSError:
            continue  # gone, or not ours to look at
    return False


def write_all(fd, data, timeout=20.0):
    """The far end writes all of `data` as fast as the line takes it, as a pySerial write does: True
    once it all went, False when the line held it back for `timeout` seconds."""
    end = time.monotonic() + tarq.patience(timeout)
    while data and time.monotonic() < end:
        if select.select([], [fd], [], 0.05)[1]:
            try:
                data = data[os.write(fd, data):]
            except BlockingIOError:
                pass
    return not data


def wait_for(condition, timeout=5.0):
    end = time.monotonic() + tarq.patience(timeout)
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.005)
    return False


class Session:
    """tarq running with the map, fed command lines one batch at a time."""

    def __init__(self, directory, *arguments):
        self.process = tarq.start("--devices", directory, *arguments)
        self.pending = b""
        if tarq.UNDER_WINE:
            # Starting a Windows program takes Wine seconds on a busy machine: not the commands' time.
            self.run(timeout=30.0)

    def run(self, *lines, timeout=10.0):
        """Runs the lines; returns what they printed, line by line."""
        text = "\n".join(lines + ("print " + END,)) + "\n"
        self.process.stdin.write(text.encode("latin-1"))
        self.process.stdin.flush()
        output = []
        end = time.monotonic() + tarq.patience(timeout)
        while time.monotonic() < end:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                decoded = line.decode("latin-1")
                if decoded == END:
                    return output
                output.append(decoded)
            readable, _, _ = select.select([self.process.stdout], [], [], 0.05)
            if readable:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    break
                self.pending += chunk
        raise AssertionError("tarq did not finish the commands; it printed %r" % output)

    def close(self):
        """Ends the session: its exit status."""
        if self.process.poll() is None:
            try:
                self.process.communicate(b"quit\n", timeout=tarq.patience(10))
            except Exception:
                self.process.kill()
                self.process.communicate()
        return self.process.returncode


def one_port_session(test, *arguments):
    """Gives the test a map with COM1 (`test.map`) and a tarq session on it (`test.session`), both
    closed when the test ends: the far end of COM1."""
    test.map = PtyMap()
    test.addCleanup(test.map.close)
    far = test.map.add("COM1")
    test.session = Session(test.map.directory, *arguments)
    test.addCleanup(test.session.close)
    return far
