"""tarq's device map and virtual ports: --devices, ZTK2_DEVICES, --loopback and the ports command."""
import os
import select
import shutil
import subprocess
import tempfile
import termios
import time
import tty
import unittest

import tarq_harness as tarq


def run_with_map(directory, *arguments):
    """Runs tarq with ZTK2_DEVICES set to the directory (None: unset)."""
    environment = dict(os.environ)
    environment.pop("ZTK2_DEVICES", None)
    if directory is not None:
        environment["ZTK2_DEVICES"] = directory
    completed = subprocess.run([tarq.TARQ, *arguments], capture_output=True, timeout=30, env=environment)
    return completed.returncode, completed.stdout.decode("latin-1"), completed.stderr.decode("latin-1")


def wait_for(condition, timeout=5.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.01)
    return False


POSIX_ONLY = tarq.skip_under_wine("the device map and its loopback ports are the POSIX platform's; on Windows "
                                   "the registry lists the ports and Tarq64.exe refuses --devices and --loopback "
                                   "(test_wine's test_the_device_map_options_are_refused)")


@POSIX_ONLY
class DeviceMap(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-map-")
        self.addCleanup(shutil.rmtree, self.directory, True)

    def link(self, name, target):
        os.symlink(target, os.path.join(self.directory, name))

    def test_ports_lists_the_map_in_natural_order_from_the_option_or_the_environment(self):
        self.link("COM10", "/dev/ttyUSB1")
        self.link("COM2", "/dev/ttyS1")
        self.link("COM1", "/dev/ttyS0")
        expected = ["COM1 -> /dev/ttyS0", "COM2 -> /dev/ttyS1", "COM10 -> /dev/ttyUSB1"]
        for arguments, environment in ((["--devices", self.directory], None), ([], self.directory)):
            with self.subTest(arguments=arguments):
                status, out, _ = run_with_map(environment, *arguments, "-c", "ports")
                self.assertEqual(status, 0)
                self.assertEqual(out.splitlines(), expected)

    def test_an_empty_map_has_no_ports(self):
        status, out, _ = run_with_map(self.directory, "-c", "ports")
        self.assertEqual(status, 0)
        self.assertEqual(out.splitlines(), ["No serial ports are mapped."])

    def test_a_loopback_port_is_entered_while_tarq_runs_and_removed_after(self):
        self.link("COM1", "/dev/ttyS0")
        status, out, _ = run_with_map(None, "--devices", self.directory, "--loopback", "COM3", "-c", "ports")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(lines[0], "COM1 -> /dev/ttyS0")
        self.assertRegex(lines[1], r"^COM3 -> /dev/pts/\d+$")
        self.assertEqual(sorted(os.listdir(self.directory)), ["COM1"])

    def test_loopback_ports_get_a_temporary_map_when_none_is_given(self):
        status, out, _ = run_with_map(None, "--loopback", "COM1", "--loopback", "COM7", "-c", "ports")
        self.assertEqual(status, 0)
        lines = out.splitlines()
        self.assertEqual(len(lines), 2)
        self.assertRegex(lines[0], r"^COM1 -> /dev/pts/\d+$")
        self.assertRegex(lines[1], r"^COM7 -> /dev/pts/\d+$")

    def test_a_loopback_name_already_in_the_map_is_refused(self):
        self.link("COM1", "/dev/ttyS0")
        status, out, err = run_with_map(None, "--devices", self.directory, "--loopback", "COM1", "-c", "ports")
        self.assertEqual(status, 1)
        self.assertEqual(out, "")
        self.assertIn("COM1 is already in the device map", err)
        self.assertEqual(os.readlink(os.path.join(self.directory, "COM1")), "/dev/ttyS0")


@POSIX_ONLY
class Loopback(unittest.TestCase):
    def test_every_byte_sent_to_the_virtual_port_comes_back_across_reopens(self):
        directory = tempfile.mkdtemp(prefix="ztk2-e2e-loop-")
        self.addCleanup(os.rmdir, directory)
        process = tarq.start("--devices", directory, "--loopback", "COM1")
        self.addCleanup(self.stop, process)
        link = os.path.join(directory, "COM1")
        self.assertTrue(wait_for(lambda: os.path.islink(link)))
        sent = bytes(range(256)) * 40
        for attempt in range(2):
            with self.subTest(attempt=attempt):
                fd = os.open(link, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
                try:
                    tty.setraw(fd)
                    self.assertEqual(self.echo(fd, sent), sent)
                finally:
                    os.close(fd)
        process.communicate(b"quit\n", timeout=10)
        self.assertEqual(process.returncode, 0)
        self.assertFalse(os.path.lexists(link))

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.kill()
        process.communicate()

    def echo(self, fd, sent):
        received = bytearray()
        pending = memoryview(sent)
        end = time.monotonic() + 10
        while len(received) < len(sent) and time.monotonic() < end:
            readable, writable, _ = select.select([fd], [fd] if pending else [], [], 0.05)
            if writable:
                try:
                    pending = pending[os.write(fd, pending):]
                except BlockingIOError:
                    pass
            if readable:
                received += os.read(fd, 65536)
        return bytes(received)


if __name__ == "__main__":
    unittest.main()
