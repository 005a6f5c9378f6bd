"""End to end: the letter keys follow the active X keyboard layout. With a French (AZERTY)
layout loaded by setxkbmap, the key at the US Q position carries A and reaches the emulated
machine as the A key (virtual-key code 0x41), lighting A's cell on the test card, and the key
at the US A position reaches it as Q; after switching to a Russian layout, which has no Latin
letters, the same key goes by its position again (Q). Skips when setxkbmap cannot load a layout
on the X server. A key pressed under one layout and released under another releases what its
press held, also after it has repeated under the new layout. And keys beyond the standard
keyboard (volume mute, Henkan, Sleep) reach the machine too: a key layout file that maps their
codes lights the cells it names.

    keyboard_layout_test.py PROGRAM
"""

import os
import re
import shutil
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from testcard_test import main_cell  # noqa: E402
from x11session import X11Session, scratch_dir, wait_until  # noqa: E402

PROGRAM = None
BLUE, RED = (0, 0, 255), (255, 0, 0)



# The matrix positions of the first key layout table: A (0x41) is main row 6 bit 4, Q (0x51)
# main row 7 bit 1.
A_CELL, Q_CELL = main_cell(6, 4), main_cell(7, 1)


class KeyboardLayoutTest(unittest.TestCase):
    def setUp(self):
        if not shutil.which("setxkbmap"):
            self.skipTest("setxkbmap is not installed (Debian package x11-xkb-utils)")
        self.x = X11Session()
        self.x.start()
        self.addCleanup(self.x.stop)
        self.load_layout("fr")
        self.prog, self.win = self.x.open_window(
            [PROGRAM], cwd=scratch_dir(self))

    def load_layout(self, layout):
        """Makes `layout` the X server's keyboard layout, or skips the test."""
        r = self.x.run(["setxkbmap", layout], check=False)
        query = self.x.run(["setxkbmap", "-query"], check=False).stdout
        if r.returncode != 0 or not re.search(r"^layout:\s+%s$" % layout, query, re.M):
            self.skipTest("setxkbmap cannot load the %r layout on the X server: %s %s"
                          % (layout, r.stderr.strip(), query.strip()))

    def keycode(self, name):
        """The X keycode of the key at a position (an XKB key name such as AD01)."""
        keymap = self.x.run(["xkbcomp", "-xkb", self.x.display, "-"]).stdout
        m = re.search(r"<%s>\s*=\s*(\d+)\s*;" % name, keymap)
        self.assertIsNotNone(m, "no key <%s> in the keymap" % name)
        return m.group(1)

    def expect_cells(self, checks, what):
        self.x.expect_pixels(self.win, checks, what)

    def hold(self, keycode, lit, dark, what):
        """Holds the key with that X keycode: `lit` shows held, `dark` not; then releases it."""
        self.x.keydown(self.win, keycode)
        self.expect_cells([(lit, RED), (dark, BLUE)], what + " held")
        self.x.keyup(self.win, keycode)
        self.expect_cells([(lit, BLUE), (dark, BLUE)], what + " released")

    def test_letters_follow_a_latin_layout_and_the_position_otherwise(self):
        us_q, us_a = self.keycode("AD01"), self.keycode("AC01")
        self.expect_cells([(A_CELL, BLUE), (Q_CELL, BLUE)], "the card")

        self.hold(us_q, A_CELL, Q_CELL, "French layout: the A key at the US Q position")
        self.hold(us_a, Q_CELL, A_CELL, "French layout: the Q key at the US A position")

        # The program follows a change of layout while it runs.
        self.load_layout("ru")
        self.hold(us_q, Q_CELL, A_CELL, "Russian layout: the key at the US Q position")

        self.x.close(self.win)
        self.assertTrue(wait_until(lambda: self.prog.proc.poll() is not None, 15))
        self.assertEqual(self.prog.wait(), 0, self.prog.stderr())

    def test_a_key_held_across_a_layout_switch_releases_its_press(self):
        # Pressed under the US layout the key at the US Q position is Q; on AZERTY it is A. Held
        # on past the X server's auto-repeat delay (660 ms), its repeats come under the French
        # layout and must go on pressing Q, not A; its release must release Q, or Q stays held
        # in the machine.
        us_q = self.keycode("AD01")
        self.load_layout("us")
        self.x.keydown(self.win, us_q)
        self.expect_cells([(Q_CELL, RED), (A_CELL, BLUE)], "US layout: Q held")
        self.load_layout("fr")
        time.sleep(1.5)
        self.expect_cells([(Q_CELL, RED), (A_CELL, BLUE)],
                          "held 1.5 s after a switch to the French layout, repeating")
        self.x.keyup(self.win, us_q)
        self.expect_cells([(Q_CELL, BLUE), (A_CELL, BLUE)],
                          "released after a switch to the French layout")


class KeysBeyondTheStandardKeyboardTest(unittest.TestCase):
    # Virtual-key code, X key name as xdotool sends it, and the matrix code the file gives it.
    KEYS = [(0xAD, "XF86AudioMute", 0x00FF), (0x1C, "Henkan", 0x01FF), (0x5F, "XF86Sleep", 0x02FF)]

    def test_a_key_layout_file_maps_media_input_method_and_sleep_keys(self):
        cwd = scratch_dir(self)
        table = [0xFFFF] * 256
        for vk, _, code in self.KEYS:
            table[vk] = code
        with open(os.path.join(cwd, "Kestrova.key"), "wb") as f:
            f.write(struct.pack("<512H", *(table + table)))
        with X11Session() as x:
            prog, win = x.open_window([PROGRAM], cwd=cwd)
            cells = [main_cell(code >> 12, (code >> 8) & 15) for _, _, code in self.KEYS]
            for (vk, name, _), cell in zip(self.KEYS, cells):
                others = [(c, BLUE) for c in cells if c != cell]
                x.keydown(win, name)
                img = x.wait_screen(win, lambda i: i.at(*cell) == RED)
                self.assertEqual(img.at(*cell), RED, "%s (0x%02X) held" % (name, vk))
                self.assertTrue(all(img.at(*p) == c for p, c in others), name)
                x.keyup(win, name)
                img = x.wait_screen(win, lambda i: i.at(*cell) == BLUE)
                self.assertEqual(img.at(*cell), BLUE, "%s (0x%02X) released" % (name, vk))
            x.close(win)
            self.assertEqual(prog.wait(), 0, prog.stderr())


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
