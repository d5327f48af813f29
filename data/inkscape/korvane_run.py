#!/usr/bin/env python3
# Korvane's runner: Inkscape starts it as an effect on the current document; it runs the Python script
# the Korvane palette left in its request file, as if Inkscape had started that script itself.
#
# The palette names its private runtime folder in a pointer file beside this file (korvane_run.folder,
# or the one its runner's description names: each palette's folder has a runner of its own), and writes
# there "inkscape-request": a token, the palette's process id, and the script's absolute path (the
# rest of the file, bytes as they are). The runner writes "inkscape-runner" there (the token, its own
# process id and start time, so that the palette can end a script that does not end) and, when the script has
# ended, "inkscape-result": the token, "ok" or "failed", then the last part of what the script wrote
# on standard error and its traceback. Nothing reaches Inkscape's own standard error: a word there would make Inkscape
# show a dialog of its own and hold up the run until it is closed. The document the script writes
# reaches Inkscape only when the script ended well.
import io
import os
import re
import stat
import sys
import threading
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# The argument by which the palette's runner names its pointer file; it is the runner's, not the
# script's, and is taken out of the arguments the script sees.
POINTER_ARGUMENT = "--korvane_pointer="
POINTER_NAME = re.compile(r"korvane_run(-[0-9a-f]{8})?\.folder")


def take_pointer():
    """The pointer file this runner was started for; korvane_run.folder when none is named."""
    name = "korvane_run.folder"
    for argument in list(sys.argv[1:]):
        if argument.startswith(POINTER_ARGUMENT):
            sys.argv.remove(argument)
            named = argument[len(POINTER_ARGUMENT):]
            if not POINTER_NAME.fullmatch(named):
                raise OSError("not a runner's pointer")
            name = named
    return os.path.join(HERE, name)
MOST_KEPT = 64 * 1024
# How long what the script said is still read once the script has ended.
READ_WAIT_S = 0.5


def private_folder(pointer_file):
    """The palette's runtime folder, as the palette named it, if it is still this user's alone."""
    with open(pointer_file, "rb") as pointer:
        folder = pointer.read(4096).rstrip(b"\n")
    info = os.lstat(folder)
    if not stat.S_ISDIR(info.st_mode) or info.st_uid != os.getuid() or info.st_mode & 0o077:
        raise OSError("the runtime folder is not private")
    return folder


def read_request(folder):
    fd = os.open(os.path.join(folder, b"inkscape-request"), os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
    try:
        info = os.fstat(fd)
        if not stat.S_ISREG(info.st_mode) or info.st_uid != os.getuid():
            raise OSError("the request is not the palette's")
        data = os.read(fd, 1 << 20)
    finally:
        os.close(fd)
    # Taken: a later activation, from whatever palette, never runs it again.
    os.unlink(os.path.join(folder, b"inkscape-request"))
    token, pid, path = data.split(b"\n", 2)
    return token, int(pid), path


def write_result(folder, token, status, text):
    data = text.encode("utf-8", "replace")[-MOST_KEPT:]
    final = os.path.join(folder, b"inkscape-result")
    partial = final + b".part"
    fd = os.open(partial, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW, 0o600)
    with os.fdopen(fd, "wb") as out:
        out.write(token + b"\n" + status.encode() + b"\n" + data)
    os.replace(partial, final)


class Tail:
    """The last `most` bytes read from a descriptor, however much comes."""

    def __init__(self, most):
        self.most = most
        self.kept = b""
        self.lock = threading.Lock()

    def read_all(self, fd):
        while True:
            try:
                chunk = os.read(fd, 1 << 16)
            except InterruptedError:
                continue
            if not chunk:
                return
            with self.lock:
                self.kept = (self.kept + chunk)[-self.most:]

    def text(self):
        with self.lock:
            return self.kept


def start_time():
    """When this process started, in clock ticks since boot (the 22nd field of /proc/self/stat)."""
    with open("/proc/self/stat", "rb") as stat:
        fields = stat.read().rsplit(b")", 1)[1].split()
    return int(fields[19])


def end_with_the_palette(pid):
    """A script must not outlive the palette that started it: Inkscape would stay frozen."""
    def watch():
        while True:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                os._exit(1)
            except PermissionError:
                pass
            threading.Event().wait(0.5)
    threading.Thread(target=watch, daemon=True).start()


def main():
    folder = private_folder(take_pointer())
    token, pid, path = read_request(folder)
    end_with_the_palette(pid)
    # Who runs the request, so that the palette can end a script that does not end: the process, when
    # it started (a process id alone may be another process's by the time it is used), and the group
    # it leads, in which the script's own processes start.
    try:
        os.setpgid(0, 0)
    except OSError:
        pass
    flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW
    fd = os.open(os.path.join(folder, b"inkscape-runner"), flags, 0o600)
    with os.fdopen(fd, "wb") as runner:
        runner.write(token + b"\n%d %d\n" % (os.getpid(), start_time()))

    # Inkscape's own pipes are kept where no process the script starts can inherit them, so that
    # Inkscape hears the runner's end when the runner ends, whatever the script left running.
    inkscape_out = os.dup(1)
    os.set_inheritable(inkscape_out, False)
    devnull = os.open(os.devnull, os.O_WRONLY)
    os.dup2(devnull, 1)
    # The script's own standard error, and anything written on descriptor 2 below Python, is kept
    # for the palette: its last part only, in memory, so that a script that says much fills nothing.
    said = Tail(MOST_KEPT)
    read_end, write_end = os.pipe()
    os.set_inheritable(read_end, False)
    os.dup2(write_end, 2)
    os.close(write_end)
    reader = threading.Thread(target=said.read_all, args=(read_end,), daemon=True)
    reader.start()
    sys.stderr = io.TextIOWrapper(os.fdopen(os.dup(2), "wb"), encoding="utf-8", errors="replace",
                                  line_buffering=True)
    # The document the script writes goes to Inkscape only when the script ended well.
    document = io.BytesIO()
    sys.stdout = io.TextIOWrapper(document, encoding="utf-8", write_through=True)
    script = os.fsdecode(path)
    # As if Python had been started on the script itself: its name first in argv, its folder first on
    # the path in place of the runner's, and run as __main__.
    sys.argv = [script] + sys.argv[1:]
    sys.path[0] = os.path.dirname(script)
    status = "ok"
    try:
        with open(path, "rb") as source:
            code = compile(source.read(), script, "exec")
        module = types.ModuleType("__main__")
        module.__file__ = script
        sys.modules["__main__"] = module  # the runner's own functions keep their own globals
        exec(code, module.__dict__)
    except SystemExit as ended:
        if ended.code not in (None, 0):
            status = "failed"
    except BaseException:
        import traceback

        status = "failed"
        traceback.print_exc()
    sys.stderr.flush()
    sys.stdout.flush()
    # The pipe ends when no one holds its other end; a process the script left behind may hold it
    # still, and what it says later is not waited for.
    sys.stderr.close()
    os.dup2(devnull, 2)
    reader.join(READ_WAIT_S)
    write_result(folder, token, status, said.text().decode("utf-8", "replace"))
    if status == "ok":
        with os.fdopen(inkscape_out, "wb") as out:
            out.write(document.getvalue())

if __name__ == "__main__":
    try:
        main()
    except Exception:
        # No usable request: the palette, finding no result for its token, says so; Inkscape is told
        # nothing, and its document stays as it was.
        sys.exit(0)
