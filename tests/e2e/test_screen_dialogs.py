"""The library's settings dialog and its alerts on a screen, as a Windows user finds them: Tarq64.exe
under Wine with a display (Xvfb), clicked with xdotool as a person clicks, while tarq's console
(in tmux) still answers the same windows. What is done first, on the screen or at the console,
counts, and the console says so. The screenshots are left in $ZTK2_SCREENSHOTS when it is set."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import tarq_harness as tarq
from test_terminal import Tmux, wait_for

TOOLS = ("Xvfb", "xdotool", "import", "tmux", "wine")
SCREEN = (1024, 768)
DESKTOP = "ztk2-screen"  # the Wine desktop of this test's Tarq64.exe: drawn on Xvfb, not null


def run_wine_reg(*arguments):
    subprocess.run(["wine", "reg", *arguments, "/f"], capture_output=True, check=True)


def free_display():
    for number in range(90, 190):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return number
    raise unittest.SkipTest("no free X display number from :90 to :189")


@unittest.skipUnless(tarq.UNDER_WINE, "on POSIX the library's windows are on no screen: the console alone "
                                      "answers them (test_settings, test_dialog_box)")
class OnTheScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        lacking = [tool for tool in TOOLS if not shutil.which(tool)]
        if lacking:
            raise unittest.SkipTest("needs " + ", ".join(lacking))
        number = free_display()
        cls.display = ":%d" % number
        cls.xvfb = subprocess.Popen(["Xvfb", cls.display, "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: os.path.exists("/tmp/.X11-unix/X%d" % number), 10):
            cls.xvfb.kill()
            raise unittest.SkipTest("Xvfb did not start on " + cls.display)
        # The other tests' Tarq64.exe draw on Wine's null driver, whose windows nobody sees. This
        # one gets a desktop of its own, made while the driver is X11's: Wine picks a desktop's
        # driver as it makes it, so the others keep theirs.
        run_wine_reg("add", r"HKCU\Software\Wine\AppDefaults\Tarq64.exe\Explorer", "/v", "Desktop", "/d", DESKTOP)
        run_wine_reg("add", r"HKCU\Software\Wine\Explorer\Desktops", "/v", DESKTOP, "/d", "%dx%d" % SCREEN)
        cls.shots = os.environ.get("ZTK2_SCREENSHOTS") or tempfile.mkdtemp(prefix="ztk2-screen-")
        os.makedirs(cls.shots, exist_ok=True)

    @classmethod
    def tearDownClass(cls):
        run_wine_reg("delete", r"HKCU\Software\Wine\AppDefaults\Tarq64.exe\Explorer")
        run_wine_reg("add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d", "null")
        cls.xvfb.kill()
        cls.xvfb.wait()

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="ztk2-e2e-screen-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.map = os.path.join(self.directory, "map")
        os.mkdir(self.map)
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        os.symlink(os.ttyname(slave), os.path.join(self.map, "COM1"))
        # The desktop is made with the driver of the moment: X11's while this test's tarq starts.
        run_wine_reg("add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d", "x11")
        self.addCleanup(run_wine_reg, "add", r"HKCU\Software\Wine\Drivers", "/v", "Graphics", "/d", "null")
        self.session = Tmux("--devices", self.map, "--prefs", os.path.join(self.directory, "prefs"),
                            environment={"DISPLAY": self.display}, width=120)
        self.addCleanup(self.session.close)
        self.assertTrue(self.session.wait_for_line("tarq>", 60), self.session.screen())

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=dict(os.environ, DISPLAY=self.display),
                              capture_output=True, text=True, check=True).stdout

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "1")

    def screenshot(self, name):
        path = os.path.join(self.shots, name + ".png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True, capture_output=True)
        return path

    def lines(self):
        """The console's lines, scrolled-off ones too, without the empty rows below the last."""
        done = subprocess.run(self.session.server + ["capture-pane", "-p", "-S", "-"], capture_output=True)
        lines = done.stdout.decode("utf-8", "replace").splitlines()
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def text(self):
        return "\n".join(self.lines())

    def wait_for_text(self, pattern, timeout=20):
        found = wait_for(lambda: re.search(pattern, self.text()), timeout)
        self.assertTrue(found, "%r not on the console:\n%s" % (pattern, self.text()))
        return re.search(pattern, self.text())

    def prompt(self, last):
        """Waits until the console's last line is `last` (a prompt)."""
        self.assertTrue(wait_for(lambda: self.lines()[-1:] == [last], 20), self.text())

    def places(self):
        """The dialog's client area on the screen and its controls' rectangles in it, as `where` says."""
        self.session.type_line("where")
        origin = self.wait_for_text(r"client area at (-?\d+),(-?\d+) on the screen")
        self.prompt("dialog>")
        controls = {}
        text = self.text()
        for match in re.finditer(r"^\s*(\d+)  at (-?\d+),(-?\d+) size (\d+)x(\d+)$", text[text.rindex("client area at"):],
                                 re.M):
            controls[int(match.group(1))] = tuple(int(value) for value in match.groups()[1:])
        return (int(origin.group(1)), int(origin.group(2))), controls

    def open_settings(self):
        self.session.type_line('menu "ZTK2" "ZTK2 Settings..."')
        self.prompt("dialog>")
        # The window is on the screen once it answers the console.
        return self.places()

    def centre(self, origin, rect):
        left, top, width, height = rect
        return origin[0] + left + width // 2, origin[1] + top + height // 2

    def highlighted_rows(self, shot, x, top, height):
        """The first run of rows at column x, from `top` down, in the selection's colour (a blue far
        stronger than its red): an open list's chosen entry."""
        dump = subprocess.run(["convert", shot, "-crop", "1x%d+%d+%d" % (height, x, top), "+repage", "-depth", "8",
                               "txt:-"], capture_output=True, text=True, check=True).stdout
        rows = []
        for match in re.finditer(r"^0,(\d+): \((\d+),(\d+),(\d+)", dump, re.M):
            y, red, _, blue = (int(value) for value in match.groups())
            if blue - red > 80:
                rows.append(top + y)
            elif rows:
                break
        return rows

    def test_the_settings_dialog_takes_clicks_and_ok_puts_them_on_the_port(self):
        origin, controls = self.open_settings()
        self.assertIn(14, controls, self.text())
        # A check box: "Open this port".
        self.click(*self.centre(origin, controls[7]))
        self.wait_for_text(r"dialog: done on the screen first: click 7\n")
        self.wait_for_text(r"\n[ *]   7  check   \[x\] Open this port")
        self.prompt("dialog>")
        # The rate: the list opens under its box, and the entry below the chosen one is clicked.
        rate = self.centre(origin, controls[14])
        self.click(*rate)
        time.sleep(0.5)
        shot = self.screenshot("settings-list-open")
        left, top, width, height = controls[14]
        column = origin[0] + left + width - 25
        rows = self.highlighted_rows(shot, column, origin[1] + top + height, 300)
        self.assertTrue(rows, "no chosen entry in the open list: see " + shot)
        self.click(column, rows[-1] + 1 + len(rows) // 2)
        chosen = self.wait_for_text(r'dialog: done on the screen first: choose 14 "(\d+)"\n').group(1)
        self.assertNotEqual(chosen, "9600")
        self.wait_for_text(r"\n[ *]  14  combo   %s v" % chosen)
        self.prompt("dialog>")
        self.screenshot("settings-changed")
        self.click(*self.centre(origin, controls[1]))
        self.wait_for_text(r"dialog: done on the screen first: click 1\n")
        self.wait_for_text(r'dialog "ZTK2 Settings" closed\n')
        self.prompt("tarq>")
        # The port is open at the rate clicked: the same dialog, answered at the console, shows it.
        self.session.type_line("settings")
        self.prompt("dialog>")
        screen = self.text()
        self.assertRegex(screen[screen.rindex('dialog "ZTK2 Settings" at'):], r"\n[ *]  14  combo   %s v" % chosen)
        self.assertIn("    5  label   This port is currently open", screen[screen.rindex('dialog "ZTK2 Settings" at'):])
        self.session.type_line("cancel")
        self.wait_for_text(r'dialog "ZTK2 Settings" closed\n(.|\n)*dialog "ZTK2 Settings" closed\n')
        self.prompt("tarq>")

    def test_the_console_still_answers_the_dialog_on_the_screen(self):
        self.open_settings()
        self.session.type_line('choose 14 "19200"')
        self.wait_for_text(r"\n[ *]  14  combo   19200 v")
        self.prompt("dialog>")
        self.screenshot("settings-from-the-console")
        self.session.type_line("cancel")
        self.wait_for_text(r'dialog "ZTK2 Settings" closed\n')
        self.prompt("tarq>")

    def test_a_message_box_is_dismissed_by_a_click(self):
        self.session.type_line('menu "ZTK2" "Reset Serial Ports..."')
        self.wait_for_text(r"answer \(OK/Cancel, Enter for OK\):$")
        self.session.type_line("where")
        origin = self.wait_for_text(r"client area at (-?\d+),(-?\d+) on the screen")
        cancel = self.wait_for_text(r"\n\s+2  at (-?\d+),(-?\d+) size (\d+)x(\d+)\n")
        self.wait_for_text(r"Enter for OK\):$")
        self.screenshot("message-box")
        left, top, width, height = (int(value) for value in cancel.groups())
        self.click(int(origin.group(1)) + left + width // 2, int(origin.group(2)) + top + height // 2)
        self.wait_for_text(r"answer: Cancel \(clicked on the screen first\)\n")
        self.prompt("tarq>")
