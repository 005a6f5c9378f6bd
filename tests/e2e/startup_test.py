"""End to end: how the real program starts. Without a usable display it says what it tried and
fails; started with its standard streams closed it keeps them apart from its X connections, as
it runs and as it shows a start-up error box; its window class is its ASCII name.

    startup_test.py PROGRAM
"""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11session import X11Session, process_state, wait_until  # noqa: E402

PROGRAM = None
TITLE = "ПК RAVAD"


def unused_display():
    """An X display number that no server on this machine listens on."""
    with open("/proc/net/unix") as f:
        sockets = f.read()
    for n in range(149, 1000):
        socket = "/tmp/.X11-unix/X%d" % n
        if not os.path.exists(socket) and not os.path.exists("/tmp/.X%d-lock" % n) \
                and socket not in sockets:
            return ":%d" % n
    raise RuntimeError("no free display number")


def standard_streams(pid):
    """Where descriptors 0-2 of the process lead."""
    return [os.readlink("/proc/%d/fd/%d" % (pid, fd)) if os.path.exists(
        "/proc/%d/fd/%d" % (pid, fd)) else "closed" for fd in range(3)]


def process_tree(pid):
    """The process and its descendants (an error box may be a forked child)."""
    pids = [pid]
    for p in pids:
        try:
            with open("/proc/%d/task/%d/children" % (p, p)) as f:
                pids += [int(c) for c in f.read().split()]
        except FileNotFoundError:
            pass
    return pids


def running(pid):
    """Whether the process exists and has not ended (a zombie has)."""
    return process_state(pid) not in (None, "Z")


def closed_streams(argv):
    """argv run with standard input, output and error closed."""
    return ["sh", "-c", 'exec "$@" <&- >&- 2>&-', "sh"] + argv


class NoDisplayTest(unittest.TestCase):
    def test_says_what_was_tried_and_fails(self):
        missing = unused_display()
        cases = [
            (None, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set"),
            ("", "no display: DISPLAY is empty and WAYLAND_DISPLAY is not set"),
            (missing, 'cannot connect to the X display "%s"' % missing),
        ]
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                             "SDL_VIDEO_X11_WMCLASS", "XDG_RUNTIME_DIR")}
        # A sanitizer build would add its count of suppressed leaks to standard error.
        base["LSAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("LSAN_OPTIONS"),
                                                      "print_suppressions=0"]))
        cwd = tempfile.mkdtemp(prefix="lumbrek-e2e-")  # no key layout file here
        for display, reason in cases:
            with self.subTest(DISPLAY=display):
                env = dict(base) if display is None else dict(base, DISPLAY=display)
                r = subprocess.run([PROGRAM], env=env, cwd=cwd, capture_output=True, text=True,
                                   timeout=30, stdin=subprocess.DEVNULL)
                # The whole of standard error: nothing from a window system that was not asked
                # for (Wayland's library on XDG_RUNTIME_DIR).
                self.assertEqual(r.stderr, "Cannot open the window: %s\n" % reason)
                self.assertEqual(r.stdout, "")
                self.assertEqual(r.returncode, 1)

        # A rejected key layout file: its error, then why no box shows, and nothing else.
        bad_file = tempfile.mkdtemp(prefix="lumbrek-e2e-")
        with open(os.path.join(bad_file, "Kestrova.key"), "wb") as f:
            f.write(b"\xff" * 3)
        for display, reason in cases:
            with self.subTest(DISPLAY=display, key_layout_file="3 bytes"):
                env = dict(base) if display is None else dict(base, DISPLAY=display)
                r = subprocess.run([PROGRAM], env=env, cwd=bad_file, capture_output=True,
                                   text=True, timeout=30, stdin=subprocess.DEVNULL)
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 2, r.stderr)
                self.assertTrue(lines[0].startswith(TITLE + ': Key layout file "Kestrova.key"'),
                                lines[0])
                self.assertTrue(lines[0].endswith("it holds 3 bytes, 1024 bytes are needed"),
                                lines[0])
                self.assertEqual(lines[1], "Cannot show the error box: %s" % reason)
                self.assertEqual(r.returncode, 1)


class DisplayTest(unittest.TestCase):
    def setUp(self):
        self.x = X11Session()
        self.x.start()
        self.addCleanup(self.x.stop)
        self.cwd = tempfile.mkdtemp(prefix="lumbrek-e2e-")

    def test_window_class_is_the_ascii_name(self):
        prog = self.x.launch([PROGRAM], cwd=self.cwd)
        win = prog.wait_window()
        self.assertEqual(self.x.property(win, "WM_CLASS"), '"lumbrek", "Lumbrek"')
        self.x.close(win)
        self.assertEqual(prog.wait(), 0, prog.stderr())

    def test_closed_streams_stay_apart_from_the_x_connection(self):
        prog = self.x.launch(closed_streams([PROGRAM]), cwd=self.cwd)
        win = prog.wait_window()
        self.assertEqual(standard_streams(prog.pid), ["/dev/null"] * 3)
        self.x.close(win)
        self.assertEqual(prog.wait(), 0)

    def test_closed_streams_with_a_start_up_error_box(self):
        # A rejected key layout file: the error goes to standard error, then into a box, before
        # any window; closing the box ends the program with status 1.
        with open(os.path.join(self.cwd, "Kestrova.key"), "wb") as f:
            f.write(b"abc")
        prog = self.x.launch(closed_streams([PROGRAM]), cwd=self.cwd)
        # The program is the display's only client: its one top-level window is the box.
        boxes = wait_until(lambda: self.x.top_level_windows(), 10)
        self.assertEqual(len(boxes), 1, "want one error box")
        self.assertEqual(self.x.title(boxes[0]), TITLE)
        for pid in process_tree(prog.pid):
            self.assertEqual(standard_streams(pid), ["/dev/null"] * 3, "process %d" % pid)
        self.x.close(boxes[0])
        self.assertEqual(prog.wait(10), 1)

    def test_signals_end_the_program_and_its_start_up_error_box(self):
        # A too-short key layout file: the error box is up before any window exists. A stop
        # signal to the program, or Ctrl+C's SIGINT to its process group, ends it at once with
        # that signal; killed outright, it takes the box's process (SDL forks one) with it.
        with open(os.path.join(self.cwd, "Kestrova.key"), "wb") as f:
            f.write(bytes(10))
        cases = [("SIGTERM to the program", signal.SIGTERM, False),
                 ("SIGINT to its process group", signal.SIGINT, True),
                 ("SIGHUP to the program", signal.SIGHUP, False),
                 ("SIGKILL to the program", signal.SIGKILL, False)]
        for name, signum, to_group in cases:
            with self.subTest(name):
                prog = self.x.launch([PROGRAM], cwd=self.cwd)
                try:
                    self.check_signal_ends_all(prog, name, signum, to_group)
                finally:
                    prog.kill()  # its whole process group, so a failed case leaves no box

    def check_signal_ends_all(self, prog, name, signum, to_group):
        boxes = wait_until(lambda: self.x.top_level_windows(), 10)
        self.assertEqual(len(boxes), 1, "want one error box")
        processes = process_tree(prog.pid)
        if to_group:
            os.killpg(prog.pid, signum)  # launched as the leader of its own group
        else:
            os.kill(prog.pid, signum)
        try:
            status = prog.wait(5)
        except subprocess.TimeoutExpired:
            self.fail("still running 5 s after %s" % name)
        self.assertEqual(status, -signum)
        wait_until(lambda: not any(running(p) for p in processes), 5, interval=0.1)
        self.assertEqual([p for p in processes if running(p)], [],
                         "processes of the program left after %s" % name)
        self.assertTrue(wait_until(lambda: not self.x.top_level_windows(), 5),
                        "the error box is still on screen after %s" % name)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    # The program inherits what this process does with SIGINT: a shell that starts a job in the
    # background has it ignored, and an ignored signal rightly stays ignored in the program.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    unittest.main(verbosity=2)
