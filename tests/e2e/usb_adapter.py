"""The real-driver guest's USB serial adapter (scripts/test-real-drivers): a USB gadget with one
ACM function on the kernel's dummy host controller. The kernel's cdc_acm driver takes it as it
takes any CDC-ACM adapter (an Arduino, a modem): /dev/ttyACMn with its USB IDs and strings in
sysfs and a /dev/serial/by-id link from udev. The gadget's own end, /dev/ttyGS0, is the
instrument. Plugging and unplugging bind the gadget to the controller and take it off again, as
a cable does."""
import fcntl
import os
import select
import termios
import time
import tty

GADGET = "/sys/kernel/config/usb_gadget/ztk2"
UDC = "dummy_udc.0"
VENDOR_ID, PRODUCT_ID = "0525", "a4a7"  # the ACM gadget's own IDs (NetChip, Gadget Serial)
MAKER, PRODUCT, SERIAL = "ZTK2", "Test Adapter", "RD0001"
# What udev's 60-serial.rules makes of those strings and the ACM control interface (00).
BY_ID = "/dev/serial/by-id/usb-%s_%s_%s-if00" % (MAKER, PRODUCT.replace(" ", "_"), SERIAL)
FAR_END = "/dev/ttyGS0"


def _write(path, text):
    with open(path, "w") as file:
        file.write(text)


def _wait(condition, timeout, what):
    end = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > end:
            raise AssertionError("the adapter did not %s within %g s" % (what, timeout))
        time.sleep(0.01)


def create():
    """Makes the gadget (left unplugged): its IDs, strings and one ACM function."""
    os.makedirs(GADGET)
    _write(GADGET + "/idVendor", "0x" + VENDOR_ID)
    _write(GADGET + "/idProduct", "0x" + PRODUCT_ID)
    strings = GADGET + "/strings/0x409"
    os.makedirs(strings)
    _write(strings + "/manufacturer", MAKER)
    _write(strings + "/product", PRODUCT)
    _write(strings + "/serialnumber", SERIAL)
    os.makedirs(GADGET + "/configs/c.1")
    os.makedirs(GADGET + "/functions/acm.usb0")
    os.symlink(GADGET + "/functions/acm.usb0", GADGET + "/configs/c.1/acm.usb0")


def device():
    """The adapter's tty device now (/dev/ttyACM0, or ttyACM1 when the old one is still held
    open), or None while it is unplugged."""
    names = sorted(name for name in os.listdir("/sys/class/tty") if name.startswith("ttyACM"))
    return "/dev/" + names[0] if names else None


def plugged():
    with open(GADGET + "/UDC") as file:
        return file.read().strip() != ""


def plug(timeout=15.0):
    """Plugs the adapter in; returns once the kernel has its tty and udev its by-id link."""
    _write(GADGET + "/UDC", UDC)
    _wait(lambda: device() is not None and os.path.exists(device()), timeout, "enumerate")
    _wait(lambda: os.path.realpath(BY_ID) == device(), timeout, "get its by-id link")
    return device()


def unplug(timeout=15.0):
    """Pulls the adapter out; returns once its tty and by-id link are gone (the tty's node stays
    in sysfs while a program holds the old device open)."""
    gone = device()
    _write(GADGET + "/UDC", "\n")  # an empty write would not reach configfs
    _wait(lambda: not os.path.exists(gone or "/nonexistent"), timeout, "leave")
    _wait(lambda: not os.path.lexists(BY_ID), timeout, "lose its by-id link")


def open_raw(path):
    """A non-blocking descriptor of a tty in raw mode, as an instrument's port would be."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    tty.setraw(fd)
    return fd


def open_far_end():
    """The instrument's end: raw, for ttyGS0 starts with echo on and would send a request back
    to its writer."""
    return open_raw(FAR_END)


def read_away(far, quiet=0.1, longest=5.0):
    """Reads what is on its way to the far end until the line has been quiet for a moment, so
    that the far end can be closed without leaving the gadget stuck (see open_line)."""
    end = time.monotonic() + longest
    while time.monotonic() < end and select.select([far], [], [], quiet)[0]:
        try:
            if not os.read(far, 65536):
                return
        except OSError:
            return  # hung up: nothing is left to take


def _carries(writer, reader, timeout):
    """Whether a marker written at one end arrives at the other within the time; what came before
    it (left on the line by an earlier user) is read away."""
    marker = os.urandom(16)
    os.write(writer, marker)
    received = b""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if select.select([reader], [], [], 0.05)[0]:
            received += os.read(reader, 65536)
            if received.endswith(marker):
                return True
    return False


def open_line(timeout=2.0):
    """The far end and a descriptor of the adapter's tty, raw, once the line carries bytes both
    ways and holds nothing from before. The gadget's end stops taking bytes for good when it is
    closed while full (its receive requests stay queued for a reader that never comes back); the
    adapter is plugged in afresh then, as one would a stuck one."""
    for attempt in range(2):
        if not plugged():
            plug()
        far, near = open_far_end(), open_raw(device())
        if _carries(near, far, timeout) and _carries(far, near, timeout):
            return far, near
        os.close(far)
        os.close(near)
        unplug()
    raise AssertionError("the adapter carries no bytes even when plugged in afresh")


def modem_lines(fd):
    return int.from_bytes(fcntl.ioctl(fd, termios.TIOCMGET, b"\0\0\0\0"), "little")
