"""Runs an end-to-end test script so that it must leave nothing behind.

    leave_nothing.py SCRIPT [ARGS ...]

The script gets a TMPDIR of its own, and a HOME of its own that is removed afterwards (a window
manager keeps a log there, a session bus started on demand notes its address there, graphics
libraries keep a cache there). This process is the subreaper of everything the script starts:
a process that outlives its parent (a daemon, a session bus started on demand) becomes a child
of this one instead of leaving the test. Once the script has ended, the TMPDIR must be empty and
no process it started may still run. What is left is listed, then removed or killed, and the run
fails; otherwise it ends with the script's status.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11session import become_subreaper, live_children, wait_until  # noqa: E402


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except FileNotFoundError:
        return "?"


def main():
    error = become_subreaper()
    if error:
        sys.exit("leave_nothing.py: cannot become a subreaper: %s" % os.strerror(error))
    tmpdir = tempfile.mkdtemp(prefix="lumbrek-e2e-tmp-")
    home = tempfile.mkdtemp(prefix="lumbrek-e2e-home-")
    # The user's folders for caches, settings and data go there too, named outright: some
    # libraries look up the home folder in the password database, not in HOME.
    env = dict(os.environ, TMPDIR=tmpdir, HOME=home)
    for name, folder in (("CACHE", ".cache"), ("CONFIG", ".config"), ("DATA", ".local/share"),
                         ("STATE", ".local/state")):
        env["XDG_%s_HOME" % name] = os.path.join(home, folder)
    script = subprocess.Popen([sys.executable] + sys.argv[1:], env=env)
    # Signals for the run (ctest's time-out, Ctrl-C) go on to the script.
    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, lambda s, _frame: script.send_signal(s))
    status = script.wait()
    failed = False

    # What the script started is given time to end.
    wait_until(lambda: not live_children(), 5, interval=0.1)
    left = live_children()
    if left:
        failed = True
        print("leave_nothing.py: processes left behind:", file=sys.stderr)
        for pid in left:
            print("  %d %s" % (pid, command_line(pid)), file=sys.stderr)
            try:
                os.kill(pid, signal.SIGKILL)
                os.waitpid(pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass

    entries = sorted(os.listdir(tmpdir))
    if entries:
        failed = True
        print("leave_nothing.py: left in TMPDIR: %s" % ", ".join(entries), file=sys.stderr)
    shutil.rmtree(tmpdir, ignore_errors=True)
    shutil.rmtree(home, ignore_errors=True)
    if status < 0:
        status = 128 - status
    sys.exit(1 if failed and status == 0 else status)


if __name__ == "__main__":
    main()
