#!/usr/bin/env python3
"""Runs a Windows program under wine on a terminal of its own (a pseudo-terminal), where wine
gives it a console of its own, as Explorer does for a file dropped on an exe. With "--wait"
the program must print the wait line and still be running; the check then presses Enter
and the program must end by itself. With "--no-wait" it must end by itself without the
line; "--redirected" is the same with standard input read from /dev/null, as in a script. Prints what the program showed (terminal controls taken out); status 0 when it
behaved, 1 otherwise. A program that hangs fails the check after a generous limit.
Usage: tools/wine-console.py --wait|--no-wait|--redirected WINE_PREFIX COMMAND...
"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import sys
import termios
import time
import tty

WAIT_LINE = "PressEntertoclosethiswindow."  # as seen with the blanks taken out
LIMIT_SECONDS = 120
# Wide enough that paths are not cut.
ROWS, COLUMNS = 50, 250


def shown(raw):
    """The text as a reader sees it, without terminal controls and blanks."""
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", raw).decode("latin-1")
    return re.sub(r"\s", "", text)


class Program:
    """The program on the terminal: what it printed, and its status once it ended."""

    def __init__(self, command, redirected):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
            # Raw, as wine's console sets it once it runs: the Enter sent as CR must reach
            # it as CR, not turned into a line feed, which it takes for Ctrl+J.
            tty.setraw(0)
            if redirected:
                os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
            os.execvp(command[0], command)
        self.raw = b""
        self.status = None

    def running(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = status
        return self.status is None

    def read_until(self, predicate):
        """Reads the output until predicate(output) holds or the program has ended; wine's
        helper processes may keep the terminal open after that."""
        deadline = time.monotonic() + LIMIT_SECONDS
        while not predicate(self.raw) and time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.2)
            if not ready:
                if not self.running():
                    return
                continue
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                self.running()
                return
            self.raw += chunk


def main():
    expect_wait = sys.argv[1] == "--wait"
    os.environ.update(WINEPREFIX=sys.argv[2], WINEDEBUG="-all", DISPLAY="")
    program = Program(sys.argv[3:], sys.argv[1] == "--redirected")
    program.read_until(lambda raw: WAIT_LINE in shown(raw))
    ok = True
    saw_wait = WAIT_LINE in shown(program.raw)
    if expect_wait and not (saw_wait and program.running()):
        print("did not wait for Enter")
        ok = False
    if not expect_wait and saw_wait:
        print("waited for Enter, though it should not")
        ok = False
    if program.running():
        os.write(program.fd, b"\r")
    program.read_until(lambda raw: False)
    if program.running():
        print("still running after Enter: ended")
        os.kill(program.pid, signal.SIGKILL)
        _, program.status = os.waitpid(program.pid, 0)
    print(re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", program.raw).decode("latin-1"))
    if not os.WIFEXITED(program.status) or os.WEXITSTATUS(program.status) != 0:
        print("ended with status", program.status)
        ok = False
    return 0 if ok else 1


sys.exit(main())
