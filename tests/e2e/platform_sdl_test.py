"""End-to-end test of the SDL2 window system under Xvfb: a small program opens its window,
paints a known picture stretched over the client area, takes keys and clicks, delivers a resize
before the rest of the events read with it, and exits with status 0 when its window is closed
politely. Usage: platform_sdl_test.py PATH_TO_DEMO"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11session import X11Session, wait_until  # noqa: E402

DEMO = None


def picture(x, y):
    """The demo's picture: red x, green y, blue their exclusive or."""
    return (x, y, x ^ y)


class NoDisplayTest(unittest.TestCase):
    def test_says_so_and_fails(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        r = subprocess.run([DEMO], env=env, capture_output=True, text=True, timeout=30,
                           stdin=subprocess.DEVNULL)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("no display", r.stderr)


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.x = X11Session()
        self.x.start()
        self.addCleanup(self.x.stop)
        self.prog = self.x.launch([DEMO])
        self.win = self.prog.wait_window()
        self.x.move(self.win, 0, 0)  # keep it whole on the screen for screenshots
        self.prog.wait_output("activate")

    def wait_picture(self, width, height, expected):
        """Screenshots until the client area is width x height and matches `expected`."""
        def ok(img):
            return (img.width, img.height) == (width, height) and all(
                img.pixel(x, y) == expected(x, y)
                for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)))
        img = self.x.wait_screen(self.win, ok)
        self.assertEqual((img.width, img.height), (width, height))
        return img

    def assert_blocks(self, img, bw, bh):
        for y in range(img.height):
            for x in range(img.width):
                if img.pixel(x, y) != picture(x // bw, y // bh):
                    self.fail("pixel %d,%d is %s, not %s" % (x, y, img.pixel(x, y),
                                                              picture(x // bw, y // bh)))

    def test_paints_stretched_without_smoothing_and_closes_politely(self):
        self.assertEqual(self.x.title(self.win), "Демо платформы")
        # WM_CLASS is Latin-1: the program's ASCII name, not its title.
        self.assertEqual(self.x.property(self.win, "WM_CLASS"), '"lumbrek", "Lumbrek"')
        self.assertEqual(self.x.geometry_of(self.win)[2:], (512, 512))
        self.assert_blocks(self.wait_picture(512, 512, lambda x, y: picture(x // 2, y // 2)), 2, 2)

        self.x.resize(self.win, 256, 512)
        self.prog.wait_output("resize 256x512")
        self.assert_blocks(self.wait_picture(256, 512, lambda x, y: picture(x, y // 2)), 1, 2)

        # An odd size: every pixel is one picture pixel (no blend: blue stays red ^ green),
        # columns and rows advance in order and the whole area is covered.
        self.x.resize(self.win, 301, 199)
        self.prog.wait_output("resize 301x199")
        img = self.wait_picture(301, 199, lambda x, y: picture(x * 256 // 301, y * 256 // 199))
        prev_row = -1
        for y in range(img.height):
            row = [img.pixel(x, y) for x in range(img.width)]
            self.assertTrue(all(b == r ^ g for r, g, b in row), "smoothed row %d" % y)
            self.assertEqual(len({g for _, g, _ in row}), 1)
            self.assertGreaterEqual(row[0][1], prev_row)
            prev_row = row[0][1]
            xs = [r for r, _, _ in row]
            self.assertEqual(xs, sorted(xs))
            self.assertEqual(set(xs), set(range(256)))

        self.x.close(self.win)
        self.assertEqual(self.prog.wait(), 0, self.prog.stderr())
        self.assertTrue(self.prog.stdout().endswith("close\n"))

    def test_keys_and_clicks_arrive_as_windows_codes(self):
        self.x.key(self.win, "a", "Delete", "Pause", "Escape", "F12", "Right", "shift+slash")
        self.x.keydown(self.win, "b")
        time.sleep(1.0)  # held past the auto-repeat delay
        self.x.keyup(self.win, "b")
        self.x.click(self.win)
        out = self.prog.wait_output("click").splitlines()
        events = [line for line in out if line.startswith(("down", "up"))]
        for vk in (65, 46, 19, 27, 123, 39, 16, 191):
            self.assertIn("down %d" % vk, events)
            self.assertIn("up %d" % vk, events)
        held = events[events.index("down 66"):events.index("up 66")]
        self.assertGreater(len(held), 1, "auto-repeat came as key-downs")
        self.assertEqual(set(held), {"down 66"})
        self.x.close(self.win)
        self.assertEqual(self.prog.wait(), 0, self.prog.stderr())

    def test_a_resize_comes_first_and_the_rest_of_its_batch_after_it_in_order(self):
        # Sent while the program is stopped, the events wait in its connection and are read as one
        # batch when it resumes: the resize, then the others in the order they were sent.
        self.prog.pause()
        before = len(self.prog.stdout().splitlines())
        self.x.resize(self.win, 300, 200)
        self.x.run(["xdotool", "key", "a"])
        self.x.click(self.win)
        self.x.focus(self.x.root())  # away and back: the window is activated again
        self.x.focus(self.win)
        self.x.run(["xdotool", "key", "b"])
        self.prog.resume()

        expected = ["resize 300x200", "down 65", "up 65", "click", "activate", "down 66", "up 66"]
        def events():
            return self.prog.stdout().splitlines()[before:]
        wait_until(lambda: len(events()) >= len(expected), 10)
        self.assertEqual(events(), expected)
        self.x.close(self.win)
        self.assertEqual(self.prog.wait(), 0, self.prog.stderr())


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    DEMO = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
