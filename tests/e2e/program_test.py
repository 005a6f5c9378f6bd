"""End to end: the real program with the test card image under Xvfb. Its caption after the first
activation, the card on screen, a key reaching the emulated program, the pause with its blinking
caption, the stretch after a resize and the picture kept right after it, closing, and a rejected
key layout file.

    program_test.py PROGRAM
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11session import X11Session, scratch_dir, wait_until  # noqa: E402

PROGRAM = None
MAIN_CAPTION = "Программа DA-01 в Kestrova 1.00"
PAUSE_CAPTION = "Программа DA-01 в Kestrova 1.00  (pause)"
BLACK, GREEN, BLUE, RED = (0, 0, 0), (0, 255, 0), (0, 0, 255), (255, 0, 0)

# Points of the test card in ZI-01 screen pixels: the Space key's cell (main row 3, bit 0) and
# the bar of the four colour indexes under palette 0x8F.
SPACE_CELL = (8 + 8, 14 + 20 * 3 + 8)
COLOUR_BAR = [((64 * i + 32, 228), c) for i, c in enumerate((BLACK, GREEN, BLUE, RED))]


def covers_nearest(img, ref, width, height):
    """Window pixels of `img` that are not a copy of a screen pixel of `ref` (256 x 256) at the
    nearest-neighbour position; either rounding of a pixel's position is accepted."""
    def sources(v, size):
        return {v * 256 // size, (2 * v + 1) * 256 // (2 * size)}
    xs = [sources(x, width) for x in range(width)]
    ys = [sources(y, height) for y in range(height)]
    return [(x, y) for y in range(height) for x in range(width)
            if all(img.pixel(x, y) != ref.pixel(sx, sy) for sx in xs[x] for sy in ys[y])]


class RunningProgramTest(unittest.TestCase):
    def setUp(self):
        self.x = X11Session()
        self.x.start()
        self.addCleanup(self.x.stop)
        self.cwd = scratch_dir(self)  # no key layout file here
        self.prog, self.win = self.x.open_window([PROGRAM], cwd=self.cwd)

    def title(self):
        return self.x.title(self.win)

    def expect_screen(self, checks, what, timeout=10.0):
        return self.x.expect_pixels(self.win, checks, what, timeout)

    def close_and_expect_status_0(self):
        self.x.close(self.win)
        self.assertEqual(self.prog.wait(), 0, self.prog.stderr())

    def test_caption_card_keys_and_close(self):
        self.assertTrue(wait_until(lambda: self.title() == MAIN_CAPTION, 10), self.title())
        self.expect_screen(COLOUR_BAR + [(SPACE_CELL, BLUE)], "the card")
        self.x.keydown(self.win, "space")
        self.expect_screen([(SPACE_CELL, RED)], "Space held")
        self.x.keyup(self.win, "space")
        self.expect_screen([(SPACE_CELL, BLUE)], "Space released")
        self.close_and_expect_status_0()

    def test_delete_pauses_with_a_blinking_caption_and_resumes(self):
        # The card is drawn over several ticks: paused before its key cells, they stay black.
        self.expect_screen(COLOUR_BAR + [(SPACE_CELL, BLUE)], "the card")
        self.x.key(self.win, "Delete")
        self.assertTrue(wait_until(lambda: self.title() == PAUSE_CAPTION, 2.0),
                        "no pause caption: " + self.title())
        self.assertTrue(wait_until(lambda: self.title() == MAIN_CAPTION, 1.0),
                        "the caption does not blink: " + self.title())

        # Nothing is emulated while paused: a held key does not reach the card.
        self.x.keydown(self.win, "space")
        time.sleep(0.5)
        self.assertEqual(self.x.screenshot(self.win).at(*SPACE_CELL), BLUE)
        self.x.keyup(self.win, "space")

        self.x.key(self.win, "Delete")
        self.assertTrue(wait_until(lambda: self.title() == MAIN_CAPTION, 1.5), self.title())
        time.sleep(1.2)  # two blink periods: the blink has stopped on the main caption
        self.assertEqual(self.title(), MAIN_CAPTION)
        self.x.keydown(self.win, "space")
        self.expect_screen([(SPACE_CELL, RED)], "Space held after the pause")
        self.x.keyup(self.win, "space")
        self.close_and_expect_status_0()

    def card_at_one_to_one(self):
        """The card as drawn at 256 x 256, once the picture holds still (it is drawn over
        several ticks)."""
        self.x.resize(self.win, 256, 256)
        self.expect_screen(COLOUR_BAR + [(SPACE_CELL, BLUE)], "the card at 1:1")
        ref = self.x.screenshot(self.win)
        for _ in range(50):
            time.sleep(0.3)
            again = self.x.screenshot(self.win)
            if again.data == ref.data:
                break
            ref = again
        self.assertEqual((ref.width, ref.height), (256, 256))
        return ref

    def test_resize_stretches_over_the_whole_client_area(self):
        ref = self.card_at_one_to_one()
        for width, height in ((300, 700), (700, 300), (512, 512)):
            self.x.resize(self.win, width, height)

            img = self.x.wait_screen(
                self.win, lambda i: (i.width, i.height) == (width, height)
                and not covers_nearest(i, ref, width, height), timeout=10.0)
            self.assertEqual((img.width, img.height), (width, height))
            bad = covers_nearest(img, ref, width, height)
            self.assertFalse(bad, "%dx%d: %d window pixels off, first %s"
                             % (width, height, len(bad), bad[:5]))
        self.close_and_expect_status_0()


    def test_picture_stays_on_screen_right_after_a_resize(self):
        """The window system's erase of a resized window must not wipe the resize's own paint:
        100 ms later the card is there at the new size, long before the next periodic paint
        (every 220 ms running, every 500 ms paused)."""
        ref = self.card_at_one_to_one()
        sizes = ((400, 300), (200, 350), (600, 600))
        for paused in (False, True):
            if paused:
                self.x.key(self.win, "Delete")
                self.assertTrue(wait_until(lambda: self.title() == PAUSE_CAPTION, 2.0),
                                "no pause caption: " + self.title())
            for width, height in sizes:
                self.x.resize(self.win, width, height)
                time.sleep(0.1)
                img = self.x.screenshot(self.win)
                self.assertEqual((img.width, img.height), (width, height))
                bad = covers_nearest(img, ref, width, height)
                if bad:
                    self.fail("%s, %dx%d: %d window pixels off, first %s"
                              % ("paused" if paused else "running", width, height, len(bad),
                                 bad[:5]))
        self.close_and_expect_status_0()


class RejectedKeyLayoutFileTest(unittest.TestCase):
    def test_error_box_no_window_and_a_failure_status(self):
        cwd = scratch_dir(self)
        with open(os.path.join(cwd, "Kestrova.key"), "wb") as f:
            f.write(b"\xff" * 100)
        with X11Session() as x:
            prog = x.launch([PROGRAM], cwd=cwd)
            self.assertTrue(wait_until(lambda: "Kestrova.key" in prog.stderr()
                                       or prog.proc.poll() is not None, 10), prog.stderr())
            self.assertIn("Kestrova.key", prog.stderr())
            # The error box is up (the program is the display's only client, so the box is its
            # only top-level window), the main window is not: no window of the program's process.
            boxes = wait_until(lambda: x.top_level_windows(), 10)
            self.assertEqual(len(boxes), 1, "want the error box alone: %s" % boxes)
            self.assertEqual(x.title(boxes[0]), "ПК RAVAD")
            self.assertEqual(prog.windows(), [])
            self.assertIsNone(prog.proc.poll(), "ended before the box was closed")
            x.close(boxes[0])
            try:
                status = prog.wait(10)
            except subprocess.TimeoutExpired:
                prog.kill()
                self.fail("the error box did not close")
            self.assertNotEqual(status, 0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
