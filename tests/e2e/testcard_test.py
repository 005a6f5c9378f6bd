"""End to end: the test card image in the real program under Xvfb. A key held with xdotool lights
its cell on screen in the held colour of palette 0x8F (red) and the cell goes dark (blue) when the
key is released; F2 steps the palette, F1 the key layout table.

    testcard_test.py PROGRAM SCREENSHOT_DIR
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11session import X11Session  # noqa: E402

BLACK, GREEN, BLUE, RED = (0, 0, 0), (0, 255, 0), (0, 0, 255), (255, 0, 0)
MAGENTA = (255, 0, 255)

# Centres of the card's boxes in ZI-01 screen pixels (256 x 256).
def main_cell(row, bit):
    return 8 + 20 * bit + 8, 14 + 20 * row + 8

def extra_cell(row, bit):
    return 176 + 20 * bit + 8, 14 + 20 * row + 8

def table_box(table):
    return (49 if table == 1 else 57) * 4 + 10, 110 + 8

def palette_box(step):
    return (8 + 7 * step) * 4 + 10, 180 + 6

def colour_bar(index):
    return 64 * index + 32, 210 + 18


class Screen:
    """The program's window and the card pixels in it."""

    def __init__(self, session, win, shots):
        self.x, self.win, self.shots = session, win, shots

    def expect(self, what, checks, shot):
        """Waits until every (point, colour) of `checks` shows; saves the screenshot."""
        def ok(img):
            return all(img.at(*p) == c for p, c in checks)
        img = self.x.wait_screen(self.win, ok, timeout=10.0)
        self.x.screenshot(self.win, os.path.join(self.shots, shot + ".png"))
        seen = [(p, c, img.at(*p)) for p, c in checks]
        bad = [(p, c, got) for p, c, got in seen if got != c]
        if bad:
            raise AssertionError("%s: at %s expected %s, saw %s (screenshot %s)"
                                 % (what, bad[0][0], bad[0][1], bad[0][2], shot))


def main():
    program, shots = sys.argv[1], sys.argv[2]
    os.makedirs(shots, exist_ok=True)
    with X11Session() as x:
        prog, win = x.open_window([program])
        s = Screen(x, win, shots)

        space, left = main_cell(3, 0), extra_cell(3, 2)  # Space: 0x30FF; Left arrow: 0xFF32
        s.expect("card drawn", [(space, BLUE), (left, BLUE), (main_cell(0, 0), BLUE),
                                (table_box(1), RED), (table_box(2), BLUE),
                                (palette_box(0), RED), (colour_bar(0), BLACK),
                                (colour_bar(1), GREEN), (colour_bar(2), BLUE),
                                (colour_bar(3), RED)], "01-card")

        x.keydown(win, "space")
        s.expect("Space held", [(space, RED), (left, BLUE), (main_cell(3, 1), BLUE)],
                 "02-space-held")
        x.keyup(win, "space")
        s.expect("Space released", [(space, BLUE)], "03-space-released")

        x.keydown(win, "Left")
        s.expect("Left held", [(left, RED), (space, BLUE)], "04-left-held")
        x.keyup(win, "Left")
        s.expect("Left released", [(left, BLUE)], "05-left-released")

        x.key(win, "F2")
        s.expect("F2 stepped the palette to 0x0E", [(palette_box(1), RED), (palette_box(0), MAGENTA),
                                                    (colour_bar(2), MAGENTA)], "06-palette-1")
        x.key(win, "F1")
        s.expect("F1 switched to the second table", [(table_box(2), RED), (table_box(1), MAGENTA)],
                 "07-table-2")

        x.close(win)
        status = prog.wait()
        if status != 0:
            raise AssertionError("program ended with %d: %s" % (status, prog.stderr()))
    print("test card end to end: ok; screenshots in", shots)


if __name__ == "__main__":
    main()
