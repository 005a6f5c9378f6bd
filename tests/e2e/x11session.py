"""A private X display for end-to-end tests of a windowed program (Python 3, standard library).

    with X11Session() as x:                  # Xvfb on a free display, 1600x1200x24
        prog = x.launch([path])               # own process group, output kept in files
        win = prog.wait_window()              # found by --pid, waits until it is mapped
        x.move(win, 0, 0)                     # (or both: prog, win = x.open_window([path]))
        img = x.screenshot(win)               # the client area: img.pixel(x, y) -> (r, g, b)
        x.key(win, "a"); x.resize(win, 256, 512); x.click(win)
        x.close(win)                          # WM_DELETE_WINDOW, as a window manager sends it
        prog.pause(); ...; prog.resume()      # events sent meanwhile are read as one batch
        assert prog.wait() == 0

Tools used: Xvfb, xdotool, ImageMagick's import, libX11 (through ctypes) and, with
X11Session(window_manager=True), openbox and wmctrl. Every process started here runs in a
process group of its own, killed whole on exit (a program's message box may be a forked child),
and its files are removed then. Programs get no D-Bus session or system bus (NO_BUS) unless the
test names one: they neither wait on the bus of the person running the tests nor start one.
"""

import contextlib
import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import tempfile
import time

# A D-Bus address that can never be connected to (/dev/null is no directory): no bus at all.
NO_BUS = "unix:path=/dev/null/no-bus"
BUS_VARIABLES = ("DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS")
PR_SET_CHILD_SUBREAPER = 36


def without_bus(env):
    """A copy of the environment `env` in which a program finds no D-Bus bus."""
    return dict(env, **{name: NO_BUS for name in BUS_VARIABLES})


def scratch_dir(test, prefix="lumbrek-e2e-"):
    """A new directory removed with all it holds when the unittest `test` ends, passed or not."""
    path = tempfile.mkdtemp(prefix=prefix)
    test.addCleanup(shutil.rmtree, path, ignore_errors=True)
    return path


def wait_until(predicate, timeout, interval=0.05):
    """Calls predicate() until it returns something true or `timeout` seconds have passed;
    returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def _stat_fields(pid):
    """The fields of /proc/PID/stat after the command name (state, parent, process group, ...),
    or None once the process is gone. Read as bytes: the name is any process's, cut to 15 bytes
    by the kernel, maybe inside a UTF-8 character."""
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            return f.read().rsplit(b")", 1)[1].decode("ascii").split()
    except (FileNotFoundError, ProcessLookupError):
        return None


def process_state(pid):
    """The process's state letter from /proc (R, S, T, Z, ...), or None once it is gone."""
    fields = _stat_fields(pid)
    return fields[0] if fields else None


def key_layout_dir(test, contents):
    """A working directory with a key layout file of those bytes (None: without one), removed
    when the unittest `test` ends."""
    cwd = scratch_dir(test)
    if contents is not None:
        with open(os.path.join(cwd, "Kestrova.key"), "wb") as f:
            f.write(contents)
    return cwd


def children(pid="self"):
    """The child processes of every thread of the process, from /proc ([] once it is gone)."""
    found = []
    try:
        tasks = os.listdir("/proc/%s/task" % pid)
    except FileNotFoundError:
        return found
    for task in tasks:
        try:
            with open("/proc/%s/task/%s/children" % (pid, task)) as f:
                found += [int(p) for p in f.read().split()]
        except FileNotFoundError:
            pass
    return found


def become_subreaper(on=True):
    """Makes this process the subreaper of what it starts (or no longer): a process whose parent
    ends becomes a child of this one. Returns 0, or the errno of the failure."""
    libc = ctypes.CDLL(None, use_errno=True)
    return 0 if libc.prctl(PR_SET_CHILD_SUBREAPER, int(on), 0, 0, 0) == 0 else ctypes.get_errno()


def live_children():
    """This process's live child processes (a subreaper's include the orphans of what it
    started); the dead ones are reaped."""
    live = []
    for pid in children():
        try:
            if os.waitpid(pid, os.WNOHANG)[0] == 0:
                live.append(pid)
        except ChildProcessError:
            pass
    return live


def running(pid):
    """Whether the process exists and has not ended (a zombie has)."""
    return process_state(pid) not in (None, "Z")


@contextlib.contextmanager
def ignoring(signals):
    """Programs launched meanwhile start with those signals ignored, as under nohup or as a
    script's background job (ignored in the parent, the signals stay ignored across exec)."""
    previous = [signal.signal(s, signal.SIG_IGN) for s in signals]
    try:
        yield
    finally:
        for s, handler in zip(signals, previous):
            signal.signal(s, handler)


def ends_within(test, prog, seconds, what):
    """The program's exit status, once it has ended within `seconds`; else the test fails."""
    try:
        return prog.wait(seconds)
    except subprocess.TimeoutExpired:
        test.fail("%s: still running %g s after the signal" % (what, seconds))


def check_ends(test, session, prog, signum, allowed, what, within=2.0):
    """Sends signum to the program; it must end within `within` seconds with an exit status of
    `allowed`, leaving no process of its group and no window of the session behind."""
    os.kill(prog.pid, signum)
    status = ends_within(test, prog, within, what)
    test.assertIn(status, allowed, "%s: %s" % (what, prog.stderr()))
    wait_until(lambda: not process_group(prog.pid), 5, interval=0.1)
    test.assertEqual(process_group(prog.pid), [], "%s: processes of the program left" % what)
    test.assertTrue(wait_until(lambda: not session.top_level_windows(), 5),
                    "%s: a window is still on screen" % what)


def process_group(pgid):
    """The live processes of a process group (a launched program's: it leads its own)."""
    members = []
    for entry in os.listdir("/proc"):
        fields = _stat_fields(int(entry)) if entry.isdigit() else None
        if fields and int(fields[2]) == pgid and fields[0] != "Z":
            members.append(int(entry))
    return members


class Image:
    """An RGB picture read from a binary PPM (P6, maxval 255)."""

    def __init__(self, data):
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise ValueError("not an 8-bit binary PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = data[pos + 1:pos + 1 + self.width * self.height * 3]
        if len(self.data) != self.width * self.height * 3:
            raise ValueError("short PPM")

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def at(self, x, y, width=256, height=256):
        """The pixel showing pixel (x, y) of a width x height picture stretched over the whole
        image, nearest neighbour: the middle of that picture pixel's block."""
        return self.pixel(x * self.width // width + self.width // (2 * width),
                          y * self.height // height + self.height // (2 * height))


class Program:
    """A program started in the session."""

    def __init__(self, session, argv, cwd=None, env=None):
        self.session = session
        self._dir = tempfile.mkdtemp(prefix="x11prog-")
        self.stdout_path = os.path.join(self._dir, "stdout")
        self.stderr_path = os.path.join(self._dir, "stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                         stdout=out, stderr=err, start_new_session=True)
        self.pid = self.proc.pid

    def stdout(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_output(self, text, timeout=10.0):
        """Waits until standard output holds `text`; returns the output."""
        if not wait_until(lambda: text in self.stdout(), timeout):
            raise TimeoutError("no %r in output: %r" % (text, self.stdout()))
        return self.stdout()

    def windows(self):
        """Ids of the program's mapped windows."""
        r = self.session.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                             check=False)
        return [int(w) for w in r.stdout.split()]

    def wait_window(self, timeout=15.0):
        """The program's first mapped window, once the window system shows it."""
        deadline = time.monotonic() + timeout
        while True:
            wins = self.windows()
            if wins:
                return wins[0]
            if self.proc.poll() is not None:
                raise RuntimeError("program ended with %d before showing a window: %s"
                                   % (self.proc.returncode, self.stderr()))
            if time.monotonic() > deadline:
                raise TimeoutError("no window")
            time.sleep(0.05)

    def wait(self, timeout=15.0):
        """The exit status (negative: killed by that signal)."""
        return self.proc.wait(timeout)

    def pause(self, timeout=5.0):
        """Stops the program (SIGSTOP) and waits until it is stopped: what the window system
        sends it from then on waits, unread, until resume()."""
        os.kill(self.pid, signal.SIGSTOP)
        if not wait_until(lambda: process_state(self.pid) in ("T", "t"), timeout):
            raise TimeoutError("the program did not stop")

    def resume(self):
        os.kill(self.pid, signal.SIGCONT)

    def kill(self):
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            pass

    def close(self):
        """Kills the program's process group and removes its output files."""
        self.kill()
        shutil.rmtree(self._dir, ignore_errors=True)


class X11Session:
    """Xvfb on a free display, optionally with openbox; programs launched into it."""

    def __init__(self, width=1600, height=1200, depth=24, window_manager=False):
        self.geometry = "%dx%dx%d" % (width, height, depth)
        self.window_manager = window_manager
        self.display = None
        self.server_process = None  # Xvfb
        self.window_manager_process = None
        self._procs = []
        self._programs = []

    # ---- life cycle ----

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.geometry, "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_fd)
        self._procs.append(xvfb)
        self.server_process = xvfb
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    self.stop()
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        if self.window_manager:
            self.window_manager_process = self.start_helper(["openbox", "--sm-disable"])
            deadline = time.monotonic() + 10
            while self.run(["wmctrl", "-m"], check=False).returncode != 0:
                if time.monotonic() > deadline:
                    raise RuntimeError("openbox did not start")
                time.sleep(0.05)

    def stop(self):
        for p in self._programs:
            p.close()
        for p in reversed(self._procs):
            try:
                os.killpg(p.pid, signal.SIGCONT)  # a test may have stopped it
                os.killpg(p.pid, signal.SIGTERM)
                p.wait(5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
        self._programs, self._procs = [], []

    def start_helper(self, argv, env=None):
        """Starts a program that serves the session (a window manager, a compositor), output
        discarded; it is stopped with the session."""
        helper = subprocess.Popen(argv, env=self.env(env), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        self._procs.append(helper)
        return helper

    def start_weston(self, runtime_dir):
        """Starts the Wayland compositor weston, drawing into this display, with its socket in
        `runtime_dir` (mode 0700, as mkdtemp makes it); returns weston's process and the
        environment of a Wayland client of it (no DISPLAY, no bus)."""
        socket = "lumbrek-wayland"
        weston = self.start_helper(["weston", "--backend=x11-backend.so", "--use-pixman",
                                    "--idle-time=0", "--socket=" + socket],
                                   env={"XDG_RUNTIME_DIR": runtime_dir})
        if not wait_until(lambda: os.path.exists(os.path.join(runtime_dir, socket)), 10):
            raise RuntimeError("weston did not start")
        env = without_bus(os.environ)
        env.pop("DISPLAY", None)
        env.update(WAYLAND_DISPLAY=socket, XDG_RUNTIME_DIR=runtime_dir)
        return weston, env

    def env(self, extra=None):
        env = without_bus(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env["DISPLAY"] = self.display
        env.update(extra or {})
        return env

    def run(self, argv, check=True, binary=False):
        return subprocess.run(argv, env=self.env(), check=check, capture_output=True,
                              text=not binary, timeout=30)

    def launch(self, argv, cwd=None, env=None):
        prog = Program(self, argv, cwd=cwd, env=self.env(env))
        self._programs.append(prog)
        return prog

    def open_window(self, argv, cwd=None, width=512, height=512):
        """Launches a program and waits for its window; returns (program, window), the window
        moved to (0, 0), sized width x height and focused."""
        prog = self.launch(argv, cwd=cwd)
        win = prog.wait_window()
        self.move(win, 0, 0)
        self.resize(win, width, height)
        self.focus(win)
        return prog, win

    # ---- looking at a window ----

    def top_level_windows(self):
        """Ids of the mapped children of the root window."""
        out = self.run(["xwininfo", "-root", "-children"], check=False).stdout
        ids = [int(line.split()[0], 16) for line in out.splitlines()
               if line.strip().startswith("0x")]
        return [w for w in ids if "IsViewable" in self.run(["xwininfo", "-id", str(w)],
                                                            check=False).stdout]

    def root(self):
        """The id of the root window."""
        out = self.run(["xwininfo", "-root"]).stdout
        return int(out.split("Window id:", 1)[1].split()[0], 16)

    def title(self, win):
        return self.run(["xdotool", "getwindowname", str(win)]).stdout.rstrip("\n")

    def property(self, win, name):
        """A window property as xprop prints it (after the '=')."""
        out = self.run(["xprop", "-id", str(win), name]).stdout
        return out.split("=", 1)[1].strip() if "=" in out else ""

    def geometry_of(self, win):
        """(x, y, width, height) of the window."""
        out = self.run(["xdotool", "getwindowgeometry", "--shell", str(win)]).stdout
        v = dict(line.split("=", 1) for line in out.split())
        return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])

    def screenshot(self, win, png_path=None):
        """The client area of the window; also saved as PNG when png_path is given."""
        data = self.run(["import", "-window", str(win), "-depth", "8", "ppm:-"], binary=True).stdout
        if png_path:
            self.run(["import", "-window", str(win), "png:" + png_path])
        return Image(data)

    def expect_pixels(self, win, checks, what, timeout=10.0):
        """Waits until every (point, colour) of `checks` shows, points in the pixels of a
        256 x 256 picture stretched over the window (Image.at); returns that screenshot, or fails
        with the points that do not."""
        img = self.wait_screen(win, lambda i: all(i.at(*p) == c for p, c in checks),
                               timeout=timeout)
        bad = [(p, c, img.at(*p)) for p, c in checks if img.at(*p) != c]
        if bad:
            raise AssertionError("%s: (point, wanted, seen) %s" % (what, bad))
        return img

    def wait_screen(self, win, predicate, timeout=10.0):
        """Screenshots until predicate(image) holds; returns that image, or the last one."""
        shots = []

        def taken():
            shots.append(self.screenshot(win))
            return predicate(shots[-1])

        wait_until(taken, timeout, interval=0.1)
        return shots[-1]

    # ---- acting on a window ----

    def focus(self, win):
        self.run(["xdotool", "windowfocus", "--sync", str(win)])

    def key(self, win, *keys):
        """Presses and releases keys (xdotool names) in the focused window."""
        self.focus(win)
        self.run(["xdotool", "key", "--delay", "30"] + list(keys))

    def keydown(self, win, key):
        self.focus(win)
        self.run(["xdotool", "keydown", key])

    def keyup(self, win, key):
        self.focus(win)
        self.run(["xdotool", "keyup", key])

    def click(self, win, x=10, y=10):
        self.run(["xdotool", "mousemove", "--window", str(win), str(x), str(y), "click", "1"])

    def move(self, win, x, y):
        self.run(["xdotool", "windowmove", "--sync", str(win), str(x), str(y)])

    def resize(self, win, width, height):
        self.run(["xdotool", "windowsize", "--sync", str(win), str(width), str(height)])

    def close(self, win):
        """Asks the window to close, as a window manager's close button does."""
        if self.window_manager:
            self.run(["wmctrl", "-i", "-c", hex(win)])
        else:
            _send_delete_window(self.display, win)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 24)]  # XEvent's full size


def _send_delete_window(display, win):
    """Sends WM_PROTOCOLS/WM_DELETE_WINDOW to the window (ICCCM's polite close)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    try:
        ev = _ClientMessage()
        ev.type = 33  # ClientMessage
        ev.window = win
        ev.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.format = 32
        ev.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(dpy, win, 0, 0, ctypes.byref(ev)):
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)
