"""tarq's dialog commands: the main client window dialogs open over, and queued dialog answers."""
import unittest

import tarq_harness as tarq


class ClientWindowTest(unittest.TestCase):
    def test_shows_the_default_then_the_rectangle_set(self):
        status, out, _ = tarq.run("-c", "clientwindow", "-c", "clientwindow -10 20 790 620", "-c", "clientwindow")
        self.assertEqual(status, 0)
        self.assertEqual(out.splitlines(),
                         ["client window 0 0 1280 800", "client window -10 20 790 620", "client window -10 20 790 620"])

    def test_refuses_a_rectangle_that_is_not_one(self):
        for words in ("1 2 3", "0 0 10 10 11", "10 0 5 10", "a b c d"):
            with self.subTest(words=words):
                status, out, _ = tarq.run("-c", "clientwindow " + words)
                self.assertEqual(status, 1)
                self.assertIn("error: clientwindow takes LEFT TOP RIGHT BOTTOM", out)


class DialogAnswersTest(unittest.TestCase):
    def test_good_answers_queue_and_bad_ones_fail_the_session(self):
        status, out, _ = tarq.run(stdin='answer dialog choose 4 "COM2"\nanswer dialog type 24 "10"\n'
                                        'answer dialog ok\nanswer dialog alt\n')
        self.assertEqual((status, out), (0, ""))
        status, out, _ = tarq.run("-c", 'answer dialog choose 4')
        self.assertEqual(status, 1)
        self.assertEqual(out, "error: answer dialog: choose needs the entry's text\n")


if __name__ == "__main__":
    unittest.main()
