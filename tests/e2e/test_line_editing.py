"""tarq's prompt as a user types at it, in tmux: history kept between sessions and searched with
Ctrl+R, word keys, Tab completion, a line wider than the screen, and keys typed while an
operation runs."""
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

import tarq_harness as tarq
from port_peers import PtyMap
from test_terminal import Tmux, needs_tmux, wait_for

PROMPT = "tarq> "

# The Windows editor is tarq's own small one: no word keys.
windows_editor = tarq.skip_under_wine("the Windows prompt has no Ctrl+W or Alt+B/F (libedit is the POSIX "
                                      "prompt's); this test on Linux covers them")
# Seen with Wine 8 in a tmux pane: Wine's console keeps a screen of its own and draws it on the
# pane, and a redraw that moves the cursor up over a wrapped line lands a row lower each time.
wine_console = tarq.skip_under_wine("Wine's console draws a wrapped line's redraw a row lower each time (it "
                                    "keeps a screen of its own); this test on Linux covers the wrapping")


class Prompt(unittest.TestCase):
    def setUp(self):
        self.state = tempfile.mkdtemp(prefix="tarq-state-")
        self.addCleanup(shutil.rmtree, self.state, True)

    def session(self, *arguments):
        # The history lives in $XDG_STATE_HOME/tarq on Linux, in the preferences folder on Windows.
        if tarq.UNDER_WINE:
            arguments = ("--prefs", self.state) + arguments
        session = Tmux(*arguments, environment={"XDG_STATE_HOME": self.state})
        self.addCleanup(session.close)
        self.assertTrue(session.wait_for_line(PROMPT.rstrip()), session.screen())
        return session

    def type_line(self, session, text):
        session.type_line(text)

    def assert_shows(self, session, line, timeout=5.0):
        self.assertTrue(session.wait_for_line(line, timeout), "%r not in %r" % (line, session.screen()))

    @needs_tmux
    def test_history_lasts_across_sessions_and_ctrl_r_finds_a_line_in_it(self):
        first = self.session()
        self.type_line(first, "print 1234")
        self.assert_shows(first, "1234")
        self.type_line(first, 'print "second"')
        self.assert_shows(first, '"second"')
        self.type_line(first, "quit")
        history = os.path.join(self.state, "history") if tarq.UNDER_WINE else os.path.join(self.state, "tarq", "history")
        self.assertTrue(wait_for(lambda: os.path.exists(history)), os.listdir(self.state))

        second = self.session()
        second.keys("Up")
        self.assert_shows(second, PROMPT + "quit")
        second.keys("Up")
        self.assert_shows(second, PROMPT + 'print "second"')
        # Ctrl+U drops what Up brought; Ctrl+R then searches back for what is typed.
        second.keys("C-u", "C-r")
        second.keys("123", literal=True)
        self.assertTrue(wait_for(lambda: any("print 1234" in line for line in second.screen())), second.screen())
        # A key that makes the search fail keeps the line found, and Return runs it (libedit's way).
        second.keys("x", literal=True)
        second.keys("Enter")
        self.assertTrue(wait_for(lambda: second.screen().count("1234") == 1), second.screen())

    @needs_tmux
    def test_an_arrow_after_ctrl_r_keeps_the_line_found_and_moves_in_it(self):
        session = self.session()
        self.type_line(session, "print 1234")
        self.assert_shows(session, "1234")
        session.keys("C-r")
        session.keys("123", literal=True)
        self.assertTrue(wait_for(lambda: any("print 1234" in line for line in session.screen())), session.screen())
        # Where the cursor stands after the search differs (libedit: at the match); End agrees.
        session.keys("Left", "End")
        self.type_line(session, "5")
        self.assert_shows(session, "12345")

    @needs_tmux
    @windows_editor
    def test_ctrl_w_rubs_out_a_word_and_alt_b_f_move_by_words(self):
        session = self.session()
        session.keys("print 11, 22, 33", literal=True)
        session.keys("C-w")
        session.type_line("44")
        self.assert_shows(session, "11, 22, 44")
        session.keys("print 1, 2", literal=True)
        session.keys("M-b", "M-b")
        session.keys("7", literal=True)
        session.keys("M-f")
        session.type_line("8")
        self.assert_shows(session, "718, 2")

    @needs_tmux
    def test_tab_completes_commands_names_flags_keywords_and_paths(self):
        folder = tempfile.mkdtemp(prefix="tarq-tab-")
        self.addCleanup(shutil.rmtree, folder, True)
        open(os.path.join(folder, "capture-2026.txt"), "w").close()
        session = self.session()
        self.type_line(session, "Variable voltage = 3.5")
        # A command, then a variable: each completes whole and gets its space.
        session.keys("pri", literal=True)
        session.keys("Tab")
        session.keys("vol", literal=True)
        session.keys("Tab", "Enter")
        self.assert_shows(session, PROMPT + "print voltage")
        self.assert_shows(session, "3.5")
        # Several operations fit: the shared start first, then the list.
        session.keys("ZTKReadH", literal=True)
        session.keys("Tab")
        self.assert_shows(session, PROMPT + "ZTKReadHex")
        session.keys("Tab")
        self.assertTrue(wait_for(lambda: any("ZTKReadHex2" in line and "ZTKReadHexWave2" in line
                                             for line in session.screen())), session.screen())
        session.keys("C-e", "C-u")
        # The flags and keywords of the operation being typed.
        session.keys("ZTKRead2/Q/", literal=True)
        session.keys("Tab")
        self.assertTrue(wait_for(lambda: any(line.split() == ["N", "O", "Q", "T"] for line in session.screen())),
                        session.screen())
        session.keys("C-e", "C-u")
        session.keys("ZTK2 kil", literal=True)
        session.keys("Tab")
        self.assert_shows(session, PROMPT + "ZTK2 killio")
        session.keys("C-e", "C-u")
        # A path inside quotes; the closing quote comes with the file's name.
        session.keys('print "%s/capt' % folder, literal=True)
        session.keys("Tab", "Enter")
        self.assert_shows(session, '"%s/capture-2026.txt"' % folder)

    @needs_tmux
    @wine_console
    def test_a_line_wider_than_the_screen_wraps_once_while_it_is_edited(self):
        session = self.session()
        text = "x" * 150
        session.keys('print "%s"' % text, literal=True)
        # Editing in the middle redraws the line: it must not leave copies of it behind.
        session.keys("Home")
        for _ in range(8):
            session.keys("Right")
        session.keys("y", literal=True)
        session.keys("End")
        session.keys("BSpace")
        session.keys('"', literal=True)
        wide = 'print "xy' + text[1:] + '"'

        def drawn():
            screen = session.screen()
            starts = [i for i, line in enumerate(screen) if line.startswith(PROMPT + "print")]
            if len(starts) != 1:
                return None
            return "".join(screen[starts[0]:starts[0] + 2])

        self.assertTrue(wait_for(lambda: drawn() == PROMPT + wide), session.screen())
        session.keys("Enter")
        self.assertTrue(wait_for(lambda: any(line.startswith('"xy' + "x" * 20) for line in session.screen())),
                        session.screen())
        self.assertEqual(len([line for line in session.screen() if line.startswith(PROMPT + "print")]), 1,
                         session.screen())

    def send_while_typing(self, shorten):
        """Starts a send that fills the pty and waits there, types a line without ending it, then lets
        the far end read (the file made shorter first when `shorten`); answers the session and the
        path sent."""
        ports = PtyMap()
        self.addCleanup(shutil.rmtree, ports.directory, True)
        master = ports.add("COM1")
        folder = tempfile.mkdtemp(prefix="tarq-send-")
        self.addCleanup(shutil.rmtree, folder, True)
        source = os.path.join(folder, "send.txt")
        with open(source, "wb") as file:
            file.write(b"x" * 65536)
        session = Tmux("--devices", ports.directory, environment={"XDG_STATE_HOME": self.state}, width=80)
        self.addCleanup(session.close)
        self.assertTrue(session.wait_for_line(PROMPT.rstrip(), timeout=15), session.screen())
        self.type_line(session, 'ZTKTerminalPort2 COM1; answer file "%s"; menu "ZTK2" "Send File..."' % source)
        session.keys("print 4321", literal=True)
        self.assert_shows(session, PROMPT + "print 4321")
        if shorten:
            os.truncate(source, 100)
        end = time.monotonic() + tarq.patience(10)
        while time.monotonic() < end:
            try:
                os.read(master, 65536)
            except BlockingIOError:
                if any(line.startswith(("ZTK2: sending", "== ZTK2")) for line in session.screen()):
                    break
                time.sleep(0.01)
        return session, source

    def assert_prompt_below(self, session, message):
        def below():
            screen = session.screen()
            starts = [i for i, line in enumerate(screen) if line.startswith(message)]
            return bool(starts) and PROMPT + "print 4321" in screen[starts[0] + 1:]

        self.assertTrue(wait_for(below), session.screen())
        session.keys("Enter")
        self.assert_shows(session, "4321")

    @needs_tmux
    def test_a_message_that_comes_while_the_prompt_waits_leaves_prompt_and_typed_text_intact(self):
        session, source = self.send_while_typing(shorten=False)
        self.assert_prompt_below(session, 'ZTK2: sending "%s" ended: 65536 bytes sent.' % source)

    @needs_tmux
    def test_an_alert_that_comes_while_the_prompt_waits_leaves_prompt_and_typed_text_intact(self):
        session, source = self.send_while_typing(shorten=True)
        self.assertTrue(wait_for(lambda: any(line.startswith("answer (OK") for line in session.screen())),
                        session.screen())
        session.keys("Enter")
        self.assert_prompt_below(session, "answer (OK")

    @needs_tmux
    def test_an_answer_typed_at_the_dialog_prompt_shows_once(self):
        session = self.session("--loopback", "COM1")
        self.type_line(session, 'menu "ZTK2" "ZTK2 Settings..."')
        self.assertTrue(wait_for(lambda: session.screen()[-1:] == ["dialog>"]), session.screen())
        self.type_line(session, 'choose 14 "19200"')
        self.assertTrue(wait_for(lambda: any(line.startswith("*  14  combo   19200 v") for line in session.screen())),
                        session.screen())
        self.type_line(session, "cancel")
        self.assert_shows(session, PROMPT.rstrip())
        screen = session.screen()
        self.assertEqual([line for line in screen if line.startswith("dialog> ")],
                         ['dialog> choose 14 "19200"', "dialog> cancel"], screen)

    @needs_tmux
    def test_help_wraps_short_of_the_screens_last_column_under_each_options_own_text(self):
        # --help in a pane 50 wide, left on the screen after tarq ends; then help at the prompt.
        server = ["tmux", "-L", "ztk2-e2e-help-%d" % os.getpid(), "-f", "/dev/null"]
        self.addCleanup(subprocess.run, server + ["kill-server"], capture_output=True)
        argv, _ = tarq.command(["--help"])
        subprocess.run(server + ["new-session", "-d", "-x", "50", "-y", "120", shlex.join(argv) + "; sleep 60"],
                       check=True)

        def screen():
            return subprocess.run(server + ["capture-pane", "-p", "-S", "-"],
                                  capture_output=True).stdout.decode().splitlines()
        self.assertTrue(wait_for(lambda: any(line.startswith("Exit status") for line in screen())), screen())
        shown = screen()
        while shown and not shown[-1]:
            shown.pop()
        # Nothing reaches the last column, so no line is followed by a blank row of the console's.
        self.assertLessEqual(max(len(line) for line in shown), 49, shown)
        # The text's own empty lines, and no others.
        _, piped, _ = tarq.run("--help")
        self.assertEqual(shown.count(""), piped.splitlines().count(""), shown)
        # An option's description goes on under itself.
        lib = next(i for i, line in enumerate(shown) if line.startswith("  --lib PATH"))
        self.assertTrue(shown[lib + 1].startswith(" " * 26) and shown[lib + 1].strip(), shown)

    @needs_tmux
    def test_keys_typed_while_a_read_waits_run_after_it(self):
        session = self.session("--loopback", "COM1")
        self.type_line(session, "ZTKOperationsPort2 COM1; Variable v")
        session.type_line("ZTKRead2/O=2/Q v")
        # Typed while the read waits for data that never comes.
        self.type_line(session, "print 4242")
        self.assert_shows(session, "4242", timeout=10)
        # The read ran out of time quietly before the typed line ran.
        screen = session.screen()
        reads = [i for i, line in enumerate(screen) if line.startswith(PROMPT + "ZTKRead2")]
        self.assertTrue(reads, screen)
        self.assertLess(reads[-1], screen.index("4242"), screen)


if __name__ == "__main__":
    unittest.main()
