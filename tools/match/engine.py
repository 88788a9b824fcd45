"""One UCI engine as a child process for the match runner: start-up, options, a search, and every wait bounded."""

import os
import queue
import shlex
import shutil
import subprocess
import threading
import time


class EngineError(Exception):
    """The engine cannot be used: it did not start, answer in time, or know an option it was given."""


class EngineStopped(Exception):
    """The engine died or fell silent during a game; `stalled` tells the second from the first."""

    def __init__(self, stalled):
        super().__init__("stalled" if stalled else "crashed")
        self.stalled = stalled


def resolve(command):
    """The command line of an engine as a list, its program found on PATH or among Debian's games."""
    words = shlex.split(command)
    if not words:
        raise EngineError("an empty engine command")
    program = words[0]
    if os.sep not in program and not shutil.which(program):
        games = os.path.join("/usr/games", program)
        if os.access(games, os.X_OK):
            words[0] = games
        else:
            raise EngineError("no engine %r on PATH nor in /usr/games" % program)
    elif os.sep in program and not os.access(program, os.X_OK):
        raise EngineError("no engine at %s (build it first?)" % program)
    return words


class Engine:
    """A running engine. Lines it prints are read by a thread of their own, so that each wait has a time limit."""

    def __init__(self, command, options, start_timeout=20.0):
        self.command, self.options, self.start_timeout = command, options, start_timeout
        self.process = None
        self.start()

    def start(self):
        self.process = subprocess.Popen(resolve(self.command), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True).start()
        declared = {}
        try:
            self.send("uci")
            for line in self._until(lambda l: l == "uciok", self.start_timeout):
                if line.startswith("option name ") and " type " in line:
                    name = line[len("option name "):line.index(" type ")]
                    declared[name.lower()] = name
            for name, value in self.options:
                if name.lower() not in declared:
                    raise EngineError("%s has no UCI option %r" % (self.command, name))
                self.send("setoption name %s value %s" % (declared[name.lower()], value))
            self.ready(self.start_timeout)
        except EngineStopped as stop:
            self.kill()
            raise EngineError("%s %s during start-up" % (self.command, stop)) from None
        except EngineError:
            self.kill()
            raise

    @staticmethod
    def _read(stream, lines):
        for line in stream:
            lines.put(line.strip())
        lines.put(None)

    def send(self, line):
        try:
            self.process.stdin.write(line + "\n")
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            raise EngineStopped(False) from None

    def _until(self, last, timeout):
        """The lines up to and with the first for which `last` holds; EngineStopped past the timeout or at EOF."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise EngineStopped(True) from None
            if line is None:
                raise EngineStopped(False)
            yield line
            if last(line):
                return

    def ready(self, timeout):
        self.send("isready")
        for _ in self._until(lambda l: l == "readyok", timeout):
            pass

    def new_game(self, timeout):
        self.send("ucinewgame")
        self.ready(timeout)

    def best_move(self, position, go, timeout):
        """The engine's move for a position command after a go command, and the seconds it took."""
        self.send(position)
        began = time.monotonic()
        self.send(go)
        for line in self._until(lambda l: l.startswith("bestmove"), timeout):
            pass
        elapsed = time.monotonic() - began
        words = line.split()
        return (words[1] if len(words) > 1 else ""), elapsed

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
        if self.process:
            self.process.wait()

    def quit(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
                self.process.wait(timeout=2)
            except (EngineStopped, subprocess.TimeoutExpired):
                pass
        self.kill()

    def restart(self):
        self.kill()
        self.start()
