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


def make_tree(root, files, links):
    """A made-up file tree: files {path: text} (a path ending in "/" is a directory) and links
    {path: target}, the targets relative to the tree's root, written as relative links."""
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full.rstrip("/")) if not path.endswith("/") else full, exist_ok=True)
        if not path.endswith("/"):
            with open(full, "w") as file:
                file.write(text)
    for path, target in links.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.symlink(os.path.relpath(os.path.join(root, target), os.path.dirname(full)), full)


USB = "sys/devices/pci0000:00/0000:00:14.0/usb1"
# A machine with an FTDI adapter, an Arduino (ACM), a UART with a chip, a UART slot without one
# and a virtual console, as sysfs and udev show them.
MACHINE_FILES = {
    USB + "/1-2/idVendor": "0403\n", USB + "/1-2/idProduct": "6001\n", USB + "/1-2/manufacturer": "FTDI\n",
    USB + "/1-2/product": "FT232R USB UART\n", USB + "/1-2/serial": "A9X1\n",
    USB + "/1-2/1-2:1.0/ttyUSB0/": "",
    USB + "/1-3/idVendor": "2341\n", USB + "/1-3/idProduct": "0043\n",
    USB + "/1-3/manufacturer": "Arduino (www.arduino.cc)\n", USB + "/1-3/product": "Uno\n", USB + "/1-3/serial": "7523\n",
    USB + "/1-3/1-3:1.0/": "",
    "sys/devices/platform/serial8250/": "",
    "sys/bus/usb-serial/drivers/ftdi_sio/": "", "sys/bus/usb/drivers/cdc_acm/": "",
    "sys/bus/platform/drivers/serial8250/": "",
    "sys/class/tty/ttyS0/type": "0\n", "sys/class/tty/ttyS1/type": "4\n", "sys/class/tty/tty1/dev": "4:1\n",
    "dev/ttyUSB0": "", "dev/ttyACM0": "", "dev/ttyS0": "", "dev/ttyS1": "",
}
MACHINE_LINKS = {
    USB + "/1-2/1-2:1.0/ttyUSB0/driver": "sys/bus/usb-serial/drivers/ftdi_sio",
    USB + "/1-3/1-3:1.0/driver": "sys/bus/usb/drivers/cdc_acm",
    "sys/devices/platform/serial8250/driver": "sys/bus/platform/drivers/serial8250",
    "sys/class/tty/ttyUSB0/device": USB + "/1-2/1-2:1.0/ttyUSB0",
    "sys/class/tty/ttyACM0/device": USB + "/1-3/1-3:1.0",
    "sys/class/tty/ttyS0/device": "sys/devices/platform/serial8250",
    "sys/class/tty/ttyS1/device": "sys/devices/platform/serial8250",
    "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9X1-if00-port0": "dev/ttyUSB0",
    "dev/serial/by-id/usb-Arduino__www.arduino.cc__Uno_7523-if00": "dev/ttyACM0",
}


POSIX_ONLY = tarq.skip_under_wine("the device map and its loopback ports are the POSIX platform's; on Windows "
                                   "the registry lists the ports and Tarq64.exe refuses --devices and --loopback "
                                   "(test_wine's test_the_device_map_options_are_refused); this test on Linux "
                                   "covers the map")


@POSIX_ONLY
class DeviceMap(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-map-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        # The machine's own sysfs and /dev stay out of what these tests see.
        self.root = tempfile.mkdtemp(prefix="ztk2-e2e-root-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def link(self, name, target):
        os.symlink(target, os.path.join(self.directory, name))

    def ports(self, environment, *arguments):
        return run_with_map(environment, "--system-root", self.root, *arguments, "-c", "ports")

    def test_ports_lists_the_map_in_natural_order_from_the_option_or_the_environment(self):
        make_tree(self.root, {"dev/ttyUSB1": "", "dev/ttyS1": "", "dev/ttyS0": ""}, {})
        self.link("COM10", self.root + "/dev/ttyUSB1")
        self.link("COM2", self.root + "/dev/ttyS1")
        self.link("COM1", self.root + "/dev/ttyS0")
        expected = ["COM1 -> %s/dev/ttyS0" % self.root, "COM2 -> %s/dev/ttyS1" % self.root,
                    "COM10 -> %s/dev/ttyUSB1" % self.root]
        for arguments, environment in ((["--devices", self.directory], None), ([], self.directory)):
            with self.subTest(arguments=arguments):
                status, out, _ = self.ports(environment, *arguments)
                self.assertEqual(status, 0)
                self.assertEqual(out.splitlines(), expected)

    def test_an_empty_map_has_no_ports(self):
        status, out, _ = self.ports(self.directory)
        self.assertEqual(status, 0)
        self.assertEqual(out.splitlines(), ["No serial ports are mapped."])

    def test_ports_say_what_each_device_is_and_list_the_devices_no_name_leads_to(self):
        make_tree(self.root, MACHINE_FILES, MACHINE_LINKS)
        self.link("COM3", self.root + "/dev/ttyUSB0")
        self.link("COM4", self.root + "/dev/ttyUSB7")
        self.link("COM5", self.root + "/dev/serial/by-id/usb-Arduino__www.arduino.cc__Uno_7523-if00")
        status, out, err = self.ports(self.directory)
        self.assertEqual(status, 0, err)
        root = self.root
        self.assertEqual(out.splitlines(), [
            "COM3 -> %s/dev/ttyUSB0" % root,
            "    driver ftdi_sio, USB 0403:6001, maker FTDI, product FT232R USB UART, serial A9X1",
            "    by id: %s/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9X1-if00-port0" % root,
            "COM4 -> %s/dev/ttyUSB7 (missing)" % root,
            # Mapped by its stable path, which is then not repeated.
            "COM5 -> %s/dev/serial/by-id/usb-Arduino__www.arduino.cc__Uno_7523-if00" % root,
            "    driver cdc_acm, USB 2341:0043, maker Arduino (www.arduino.cc), product Uno, serial 7523",
            # The UART with a chip; the empty slot (type 0) and the virtual console are no ports.
            "not mapped: %s/dev/ttyS1" % root,
            "    driver serial8250",
        ])
        # First the map that was read, then the example: the map in force and the first port name
        # free in it.
        self.assertEqual(err, "note: ports from the device map %s\n"
                              "hint: a device gets a port name from a link in the device map, e.g. ln -s "
                              "%s/dev/ttyS1 %s/COM1\n" % (self.directory, root, self.directory))

    def test_an_adapter_that_just_appeared_shows_as_not_mapped_with_its_stable_path(self):
        make_tree(self.root, MACHINE_FILES, MACHINE_LINKS)
        self.link("COM2", self.root + "/dev/ttyS1")
        status, out, err = self.ports(self.directory)
        self.assertEqual(status, 0, err)
        by_id = self.root + "/dev/serial/by-id/"
        self.assertEqual(out.splitlines()[-6:], [
            "not mapped: %s/dev/ttyUSB0" % self.root,
            "    driver ftdi_sio, USB 0403:6001, maker FTDI, product FT232R USB UART, serial A9X1",
            "    by id: " + by_id + "usb-FTDI_FT232R_USB_UART_A9X1-if00-port0",
            "not mapped: %s/dev/ttyACM0" % self.root,
            "    driver cdc_acm, USB 2341:0043, maker Arduino (www.arduino.cc), product Uno, serial 7523",
            "    by id: " + by_id + "usb-Arduino__www.arduino.cc__Uno_7523-if00",
        ])
        # The example to map it by is the path that stays the same.
        self.assertIn("ln -s %susb-FTDI_FT232R_USB_UART_A9X1-if00-port0 %s/COM1\n" % (by_id, self.directory), err)

    def test_without_a_map_the_machines_devices_are_the_ports_and_none_is_left_out(self):
        # The port list then comes from the machine's own sysfs, so only its shape is known here.
        environment = dict(os.environ, HOME=self.directory)
        environment.pop("ZTK2_DEVICES", None)
        completed = subprocess.run([tarq.TARQ, "--prefs", self.directory, "-c", "ports"], capture_output=True,
                                   timeout=30, env=environment)
        self.assertEqual(completed.returncode, 0)
        lines = completed.stdout.decode("latin-1").splitlines()
        self.assertTrue(lines)
        self.assertFalse([line for line in lines if line.startswith("not mapped")], lines)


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
