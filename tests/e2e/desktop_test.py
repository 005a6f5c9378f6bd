"""End to end: the real program stays stoppable whatever the desktop does, and the processes it
starts begin with the signal state it was started with, but for SIGCHLD at its default. A D-Bus
session bus that never answers or is started on demand (dbus-launch, which ends it with the
display), a window manager or Wayland compositor that has stopped, an X server that stops under
a running window; and, started with SIGCHLD ignored, OK on the error box ends the program.

    desktop_test.py PROGRAM
"""

import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11session import (Program, X11Session, become_subreaper, check_ends,  # noqa: E402
                        ends_within, ignoring, key_layout_dir, live_children, running,
                        scratch_dir, wait_until)

PROGRAM = None
KEY_FILES = (("no key layout file", None), ("a 10-byte key layout file", bytes(10)))
QUIT_SIGNALS = (signal.SIGTERM, signal.SIGINT)


def signal_masks(status_text):
    """The blocked and the ignored signals, as sets, from the text of /proc/PID/status."""
    fields = dict(line.split(":", 1) for line in status_text.splitlines() if ":" in line)
    return tuple({s for s in range(1, 65) if int(fields[name], 16) >> (s - 1) & 1}
                 for name in ("SigBlk", "SigIgn"))


def status_text(pid="self"):
    """/proc/PID/status; the process's name in it may be cut inside a UTF-8 character."""
    with open("/proc/%s/status" % pid, errors="replace") as f:
        return f.read()


def stand_in(directory, name, body):
    """Writes an executable Python script `name` into directory; returns its path. (Python, as a
    shell catches SIGCHLD itself and so hides how it was started.)"""
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("#!%s\n%s" % (sys.executable, body))
    os.chmod(path, 0o755)
    return path


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid, errors="replace") as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


class SessionBusTest(unittest.TestCase):
    def start_silent_bus(self):
        """A session bus of the test's own that takes connections and never answers (stopped);
        returns its address."""
        address = "unix:path=" + os.path.join(scratch_dir(self), "bus")
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address",
                                   "--address=" + address], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(daemon.wait, 5)
        self.addCleanup(daemon.kill)
        self.addCleanup(os.kill, daemon.pid, signal.SIGCONT)
        self.assertTrue(daemon.stdout.readline(), "dbus-daemon did not start")
        daemon.stdout.close()
        os.kill(daemon.pid, signal.SIGSTOP)
        return address

    def test_a_session_bus_that_never_answers(self):
        if not shutil.which("dbus-daemon"):
            self.skipTest("dbus-daemon is not installed (Debian package dbus-daemon)")
        env = {"DBUS_SESSION_BUS_ADDRESS": self.start_silent_bus()}
        x = X11Session()
        x.start()
        self.addCleanup(x.stop)
        for file_name, contents in KEY_FILES:
            cwd = key_layout_dir(self, contents)
            for signum in QUIT_SIGNALS:
                what = "%s, %s" % (file_name, signal.Signals(signum).name)
                with self.subTest(what):
                    prog = x.launch([PROGRAM], cwd=cwd, env=env)
                    try:
                        time.sleep(1)
                        self.assertTrue(running(prog.pid), prog.stderr())
                        self.assertEqual(x.top_level_windows(), [],
                                         "%s: not waiting on the bus" % what)
                        check_ends(self, x, prog, signum, [-signum], what)
                    finally:
                        prog.kill()

    def test_a_session_bus_started_on_demand(self):
        # With no bus address, D-Bus starts one through dbus-launch, which watches the display
        # and ends the bus with it. As this process is made the subreaper of what it starts, the
        # bus's processes become its children when dbus-launch leaves them. Started with SIGCHLD
        # ignored, the program must not pass that on: dbus-launch would fail to wait for its own
        # helper and leave a bus that never ends, one a start.
        if not shutil.which("dbus-launch"):
            self.skipTest("dbus-launch is not installed (Debian package dbus-x11)")
        self.assertEqual(become_subreaper(), 0)
        self.addCleanup(become_subreaper, False)
        for what, ignored in (("SIGCHLD at its default", []),
                              ("SIGCHLD ignored", [signal.SIGCHLD])):
            with self.subTest(what), X11Session() as x:
                known = set(live_children())
                env = x.env({"HOME": scratch_dir(self)})  # dbus-launch notes the bus there
                del env["DBUS_SESSION_BUS_ADDRESS"]
                env.pop("XDG_RUNTIME_DIR", None)  # where D-Bus would look for a bus first
                started = []
                for _ in range(2):
                    with ignoring(ignored):
                        prog = Program(x, [PROGRAM], cwd=key_layout_dir(self, None), env=env)
                    self.addCleanup(prog.close)
                    prog.wait_window()
                    new = [p for p in live_children()
                           if p not in known and p != prog.pid and p not in started]
                    started += new
                    for pid in new:
                        blocked, _ = signal_masks(status_text(pid))
                        self.assertEqual(blocked & {signal.SIGINT, signal.SIGTERM}, set(),
                                         "%s (%d) blocks them" % (command_name(pid), pid))
                    os.kill(prog.pid, signal.SIGTERM)
                    self.assertEqual(prog.wait(5), 0, prog.stderr())
                self.assertIn("dbus-daemon", [command_name(p) for p in started],
                              "no session bus started: %s" % prog.stderr())
                x.stop()  # the bus that dbus-launch started ends with the display
                wait_until(lambda: not [p for p in started if p in live_children()], 5)
                self.assertEqual([command_name(p) for p in live_children() if p in started], [],
                                 "left behind")


class StoppedDesktopTest(unittest.TestCase):
    """A window manager, compositor or X server that has stopped answering."""

    def test_a_window_manager_stopped_before_start(self):
        # The window system never shows the window: SIGINT and SIGTERM still end the program.
        x = X11Session(window_manager=True)
        x.start()
        self.addCleanup(x.stop)
        os.kill(x.window_manager_process.pid, signal.SIGSTOP)
        for signum in QUIT_SIGNALS:
            what = signal.Signals(signum).name
            with self.subTest(what):
                prog = x.launch([PROGRAM], cwd=key_layout_dir(self, None))
                try:
                    time.sleep(1)
                    self.assertTrue(running(prog.pid), prog.stderr())
                    os.kill(prog.pid, signum)
                    self.assertEqual(ends_within(self, prog, 2, what), -signum)
                finally:
                    prog.kill()

    def test_a_compositor_stopped_after_start(self):
        # Stopped while the program starts. Where the window had shown by then, the first signal
        # asks it to close, which waits on the compositor (or closes it, status 0), and a second
        # signal ends the program.
        if not shutil.which("weston"):
            self.skipTest("weston is not installed (Debian package weston)")
        runtime_dir = scratch_dir(self, "lumbrek-e2e-wayland-")
        x = X11Session()
        x.start()
        self.addCleanup(x.stop)
        weston, env = x.start_weston(runtime_dir)
        for signum in QUIT_SIGNALS:
            for delay_ms in (50, 100, 200):
                what = "%s, stopped at %d ms" % (signal.Signals(signum).name, delay_ms)
                with self.subTest(what):
                    prog = Program(x, [PROGRAM], cwd=key_layout_dir(self, None), env=env)
                    try:
                        time.sleep(delay_ms / 1000)
                        os.kill(weston.pid, signal.SIGSTOP)
                        time.sleep(1)
                        self.assertTrue(running(prog.pid), prog.stderr())
                        os.kill(prog.pid, signum)
                        try:
                            status = prog.wait(2)
                        except subprocess.TimeoutExpired:
                            os.kill(prog.pid, signum)
                            status = ends_within(self, prog, 2, what + ", a second signal")
                        self.assertIn(status, [-signum, 0])
                    finally:
                        prog.close()
                        os.kill(weston.pid, signal.SIGCONT)

    def test_a_second_signal_ends_a_program_whose_display_has_stopped(self):
        # The first signal asks the window to close, which waits on the display; the second,
        # the same or the other, ends the program.
        for first in QUIT_SIGNALS:
            for second in QUIT_SIGNALS:
                what = "%s then %s" % (signal.Signals(first).name, signal.Signals(second).name)
                with self.subTest(what), X11Session() as x:
                    prog, _ = x.open_window([PROGRAM], cwd=key_layout_dir(self, None))
                    time.sleep(0.5)
                    os.kill(x.server_process.pid, signal.SIGSTOP)
                    os.kill(prog.pid, first)
                    time.sleep(1)
                    self.assertTrue(running(prog.pid), "%s: ended without its display" % what)
                    os.kill(prog.pid, second)
                    self.assertEqual(ends_within(self, prog, 2, what), -second, prog.stderr())


class ChildSignalTest(unittest.TestCase):
    """Started with SIGCHLD ignored, the program still waits for its own children, and those
    start with SIGCHLD at its default action and every other signal as the program did."""

    def zenity_stand_in(self):
        """A directory with a `zenity` that notes the signals it was started with blocked and
        ignored; returns (the directory, the file it writes)."""
        bin_dir = scratch_dir(self, "lumbrek-e2e-path-")
        record = os.path.join(bin_dir, "zenity-ran")
        stand_in(bin_dir, "zenity", "import shutil\nshutil.copyfile('/proc/self/status', %r)\n"
                 % record)
        return bin_dir, record

    def test_ok_on_the_error_box_ends_the_program(self):
        # SDL draws the X11 box in a child and waits for it; were that wait to fail it would
        # try zenity next, a second box after OK.
        bin_dir, record = self.zenity_stand_in()
        with X11Session() as x:
            env = {"PATH": bin_dir + os.pathsep + os.environ["PATH"]}
            with ignoring([signal.SIGCHLD]):
                prog = x.launch([PROGRAM], cwd=key_layout_dir(self, bytes(10)), env=env)
            boxes = wait_until(x.top_level_windows, 10)
            self.assertEqual(len(boxes), 1, "want one error box")
            x.key(boxes[0], "Return")
            self.assertEqual(prog.wait(10), 1)
            lines = prog.stderr().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertTrue(lines[0].endswith("it holds 10 bytes, 1024 bytes are needed"), lines)
            self.assertFalse(os.path.exists(record), "zenity was run after OK")

    def test_a_helper_program_starts_with_the_start_up_signal_state(self):
        # Under Wayland the box is the zenity program's.
        if not shutil.which("weston"):
            self.skipTest("weston is not installed (Debian package weston)")
        runtime_dir = scratch_dir(self, "lumbrek-e2e-wayland-")
        bin_dir, record = self.zenity_stand_in()
        with X11Session() as x:
            _, env = x.start_weston(runtime_dir)
            env["PATH"] = bin_dir + os.pathsep + os.environ["PATH"]
            with ignoring([signal.SIGCHLD, signal.SIGHUP]):
                prog = Program(x, [PROGRAM], cwd=key_layout_dir(self, bytes(10)), env=env)
            self.addCleanup(prog.close)
            self.assertEqual(prog.wait(10), 1, prog.stderr())
            self.assertTrue(os.path.exists(record), "zenity was not run: %s" % prog.stderr())
            with open(record, errors="replace") as f:
                blocked, ignored_there = signal_masks(f.read())
            self.assertEqual(blocked, signal_masks(status_text())[0])  # this process's
            self.assertIn(signal.SIGHUP, ignored_there)
            self.assertNotIn(signal.SIGCHLD, ignored_there)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    signal.signal(signal.SIGINT, signal.default_int_handler)
    unittest.main(verbosity=2)
