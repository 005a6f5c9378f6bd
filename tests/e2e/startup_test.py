"""End to end: how the real program starts. Without a usable display it says what it tried and
fails; started with its standard streams closed it keeps them apart from its X connections, as
it runs and as it shows a start-up error box; its window class is its ASCII name. SIGINT,
SIGTERM, SIGHUP and SIGQUIT end it at every moment of start-up, also while it waits on a display
that never answers, and a signal it was started ignoring stays ignored.

    startup_test.py PROGRAM
"""

import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11session import (Program, X11Session, check_ends, children, ignoring,  # noqa: E402
                        key_layout_dir, running, scratch_dir, wait_until, without_bus)

PROGRAM = None
TITLE = "ПК RAVAD"


def unused_display():
    """An X display number that no server on this machine listens on."""
    with open("/proc/net/unix", errors="replace") as f:  # other programs' socket names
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
        pids += children(p)
    return pids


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
        base = {k: v for k, v in without_bus(os.environ).items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                             "SDL_VIDEO_X11_WMCLASS", "XDG_RUNTIME_DIR")}
        cwd = scratch_dir(self)  # no key layout file here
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
        bad_file = scratch_dir(self)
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
        self.cwd = scratch_dir(self)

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


def send_every(pid, signals, stop, interval=0.005):
    """Sends the signals to the process every `interval` seconds until `stop` is set."""
    while not stop.is_set():
        for signum in signals:
            try:
                os.kill(pid, signum)
            except ProcessLookupError:
                return
        time.sleep(interval)


class StopSignalTest(unittest.TestCase):
    """SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program at once until the main window's
    message loop runs; from then on SIGINT and SIGTERM ask the window to close (status 0) and
    SIGHUP and SIGQUIT still end it. Each ends it within 2 s, leaving no process of its group
    and no window."""

    STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT)
    # From the first instructions to past the box's or the window's appearance (on this
    # machine 30-100 ms after start), then once the box or the window is up.
    DELAYS_MS = (0, 2, 5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 120, 150, 200, 300, 500)
    KEY_FILES = (("no key layout file", None), ("a 10-byte key layout file", bytes(10)))

    def setUp(self):
        self.x = X11Session()
        self.x.start()
        self.addCleanup(self.x.stop)

    def test_a_signal_at_any_moment_of_start_up_ends_the_program(self):
        for file_name, contents in self.KEY_FILES:
            cwd = key_layout_dir(self, contents)
            for signum in self.STOP_SIGNALS:
                # Status 0 only where the window's loop reads the signal: SIGINT or SIGTERM
                # once the window shows.
                loop_reads = contents is None and signum in (signal.SIGINT, signal.SIGTERM)
                for delay in self.DELAYS_MS + ("up",):
                    what = "%s, %s at %s" % (file_name, signal.Signals(signum).name,
                                             delay if delay == "up" else "%d ms" % delay)
                    if not loop_reads:
                        allowed = [-signum]
                    else:
                        allowed = [0] if delay == "up" else [-signum, 0]
                    with self.subTest(what):
                        prog = self.x.launch([PROGRAM], cwd=cwd)
                        try:
                            if delay == "up":
                                self.assertTrue(wait_until(self.x.top_level_windows, 10),
                                                "%s: nothing shown" % what)
                                time.sleep(0.2)
                            else:
                                time.sleep(delay / 1000)
                            check_ends(self, self.x, prog, signum, allowed, what)
                        finally:
                            prog.kill()

    def test_a_display_that_never_answers(self):
        # A server that takes the connection and then says nothing: the program waits for its
        # greeting, whether it opens its window or a start-up error box.
        display = unused_display()
        path = "/tmp/.X11-unix/X" + display[1:]
        os.makedirs(os.path.dirname(path), mode=0o1777, exist_ok=True)
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(path)
        self.addCleanup(os.unlink, path)
        self.addCleanup(server.close)
        server.listen(8)
        server.settimeout(15)
        env = {"DISPLAY": display}
        for file_name, contents in self.KEY_FILES:
            cwd = key_layout_dir(self, contents)
            for signum in (signal.SIGTERM, signal.SIGINT):
                what = "%s, %s" % (file_name, signal.Signals(signum).name)
                with self.subTest(what):
                    prog = self.x.launch([PROGRAM], cwd=cwd, env=env)
                    try:
                        connection, _ = server.accept()
                        self.addCleanup(connection.close)
                        time.sleep(0.3)  # waiting for the server's answer
                        self.assertTrue(running(prog.pid), prog.stderr())
                        check_ends(self, self.x, prog, signum, [-signum], what)
                    finally:
                        prog.kill()

    def test_signals_started_ignored_stay_ignored(self):
        # SIGINT, SIGHUP and SIGQUIT, ignored from the start, arrive every 5 ms from the first
        # instructions until well after the box or the window is up; the program stays, and
        # SIGTERM then ends it.
        ignored = (signal.SIGINT, signal.SIGHUP, signal.SIGQUIT)
        for file_name, contents in self.KEY_FILES:
            with self.subTest(file_name):
                with ignoring(ignored):
                    prog = self.x.launch([PROGRAM], cwd=key_layout_dir(self, contents))
                try:
                    stop = threading.Event()
                    sender = threading.Thread(target=send_every, args=(prog.pid, ignored, stop))
                    sender.start()
                    try:
                        shown = wait_until(lambda: not running(prog.pid)
                                           or self.x.top_level_windows(), 10)
                        time.sleep(0.5)
                    finally:
                        stop.set()
                        sender.join()
                    self.assertTrue(running(prog.pid),
                                    "ended by an ignored signal: %s" % prog.stderr())
                    self.assertEqual(len(shown), 1, "want the box or the window")
                    self.assertEqual(len(self.x.top_level_windows()), 1)
                    check_ends(self, self.x, prog, signal.SIGTERM,
                               [0] if contents is None else [-signal.SIGTERM], file_name)
                finally:
                    prog.kill()


class OtherProcessTest(unittest.TestCase):
    def test_a_process_name_cut_inside_a_character(self):
        # The harness reads every process's /proc entries. The kernel cuts a name to 15 bytes,
        # so another program's may end inside a UTF-8 character: here in the first byte of "ж".
        name = "lumbrek-ж".encode()[:-1]
        neighbour = subprocess.Popen(
            [sys.executable, "-c", "import ctypes, time\nctypes.CDLL(None).prctl(15, %r, 0, 0, 0)"
             "\nprint(flush=True)\ntime.sleep(60)" % name],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        self.addCleanup(neighbour.wait)
        self.addCleanup(neighbour.kill)
        neighbour.stdout.readline()
        neighbour.stdout.close()
        with open("/proc/%d/comm" % neighbour.pid, "rb") as f:
            self.assertEqual(f.read(), name + b"\n")
        with X11Session() as x:
            prog = x.launch([PROGRAM], cwd=key_layout_dir(self, None))
            prog.wait_window()
            check_ends(self, x, prog, signal.SIGTERM, [0], "beside %r" % name)


class WaylandTest(unittest.TestCase):
    """Under a Wayland compositor (weston, drawing into Xvfb), with DISPLAY unset."""

    def setUp(self):
        if not shutil.which("weston"):
            self.skipTest("weston is not installed (Debian package weston)")
        runtime_dir = scratch_dir(self, "lumbrek-e2e-wayland-")  # removed once weston has ended
        self.x = X11Session()
        self.x.start()
        self.addCleanup(self.x.stop)
        _, self.env = self.x.start_weston(runtime_dir)
        # No zenity on the path, whether or not this machine has it.
        self.env["PATH"] = scratch_dir(self, "lumbrek-e2e-path-")

    def launch(self, key_layout_file):
        prog = Program(self.x, [PROGRAM], cwd=key_layout_dir(self, key_layout_file), env=self.env)
        self.addCleanup(prog.close)
        return prog

    def test_runs_and_ends_on_sigterm(self):
        prog = self.launch(None)
        time.sleep(1.5)
        self.assertTrue(running(prog.pid), prog.stderr())
        os.kill(prog.pid, signal.SIGTERM)
        self.assertEqual(prog.wait(5), 0, prog.stderr())  # the window's loop read it

    def test_the_error_box_needs_zenity(self):
        prog = self.launch(bytes(10))
        self.assertEqual(prog.wait(10), 1)
        lines = prog.stderr().splitlines()
        self.assertEqual(len(lines), 2, lines)
        self.assertTrue(lines[0].endswith("it holds 10 bytes, 1024 bytes are needed"), lines[0])
        self.assertEqual(lines[1], "Cannot show the error box: under Wayland the box needs zenity "
                         "(zenity reported error or failed to launch: 129)")


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    # The program inherits what this process does with SIGINT: a shell that starts a job in the
    # background has it ignored, and an ignored signal rightly stays ignored in the program.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    # SIGQUIT's default action dumps core: none is written by what these tests start.
    resource.setrlimit(resource.RLIMIT_CORE, (0, resource.getrlimit(resource.RLIMIT_CORE)[1]))
    unittest.main(verbosity=2)
