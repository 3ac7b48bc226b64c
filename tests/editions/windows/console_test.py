#!/usr/bin/env python3
"""The Windows edition in a real console under Wine, typed into as a user
would, its screen read back and compared with what the in-memory platform
shows for the same keys.

  --surface wineconsole  Wine's full console in an X window under Xvfb,
                         typed into with xdotool: a whole dialogue with
                         editing keys, Insert changing the cursor's size,
                         Ctrl-Break dropped at the reply, a refused reply,
                         the key labels, Ctrl-C and the key wait; a second
                         run ended with Ctrl-Break in the date; a third
                         ended with E, its window made too small during
                         it (the waiting line shows while keys are
                         typed), then larger than the dialogue.
                         While it runs the program's own buffer is active,
                         80x25, with the PC's palette or (where the console
                         ignores colour tables, as Wine 8 does) the
                         console's. After each run the user's buffer is
                         the one before: every line of its 300-line
                         history with its colours, its size, window,
                         colours, palette, cursor and modes, and the
                         user's colour table was written back (Wine's
                         console trace shows the calls). Then, on a screen
                         too small for a 73x24 window, the waiting line,
                         left with status 1 by each of Ctrl-Break, Esc,
                         Ctrl-C and q.
  --surface tmux         the quick runs: Wine's console on the tty of a
                         tmux pane, typed into with send-keys, what tmux
                         shows read with capture-pane: one computation and
                         E; Ctrl-C in a date line (a signal there) and the
                         key wait; a 60x20 pane, where the wait line shows
                         and q, Esc or Ctrl-C leaves with status 1; the
                         screen drawn in the user's own buffer
                         (user_buffer_screen.exe, the way for consoles that
                         refuse a second buffer), after which the buffer
                         must come back whole; a run with its input
                         redirected, whose last screen must follow the
                         history in the user's buffer; /?, -?, /help and
                         -h, which print the help and end without a key.

The program runs under console_probe.exe, which sets the console to a state
unlike the program's, starts kalendrix.exe in it and writes the console's
state and cells to files while it runs and after it ended.
memory_screens.exe gives the in-memory platform's screens for the same keys.
Every wait polls against a generous deadline. Exit status 77 (skipped) when
Xvfb, xdotool or tmux is missing.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import time

DEADLINE = 30.0
POLL = 0.02

# The keys the test types: the xdotool key name, and the PC keystroke
# (scan code, character code) that the program must get for it.
DIGIT_SCANS = {"1": 0x02, "2": 0x03, "3": 0x04, "4": 0x05, "5": 0x06,
               "6": 0x07, "7": 0x08, "8": 0x09, "9": 0x0A, "0": 0x0B}
KEYS = {name: (scan, ord(name)) for name, scan in DIGIT_SCANS.items()}
KEYS.update({
    "comma": (0x33, ord(",")),
    "space": (0x39, ord(" ")),
    "Return": (0x1C, 0x0D),
    "BackSpace": (0x0E, 0x08),
    "Insert": (0x52, 0),
    "Home": (0x47, 0),
    "End": (0x4F, 0),
    "Left": (0x4B, 0),
    "Up": (0x48, 0),
    "x": (0x2D, ord("x")),
    "n": (0x31, ord("n")),
    "e": (0x12, ord("e")),
    "ctrl+t": (0x14, 0x14),
    "ctrl+c": (0x2E, 0x03),
    "ctrl+Pause": (0, 0),  # Ctrl-Break: the PC's empty keystroke
})


# Steps that are no keys: the console window resized by the user (its
# size in pixels), which must leave the program's screen as it was.
WINDOW_STEPS = {"grow": (900, 600), "shrink": (400, 200)}


def typed(text):
    """The key names that type `text` (digits and commas)."""
    return ["comma" if c == "," else c for c in text]


def eventually(condition, limit=DEADLINE):
    end = time.monotonic() + limit
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= end:
            return None
        time.sleep(POLL)


def parse_dump(text):
    dump = {"text": [], "attr": [], "show": [], "line": []}
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        if key in ("text", "attr", "show", "line"):
            dump[key].append(value)
        elif key:
            dump[key] = value
    return dump


def read_dump(path):
    try:
        with open(path, encoding="utf-8") as f:
            return parse_dump(f.read())
    except FileNotFoundError:
        return None


def parse_screens(text):
    screens = []
    for chunk in text.split("step ")[1:]:
        screens.append(parse_dump("step " + chunk))
    return screens


def cursor_of(dump):
    return tuple(int(v) for v in dump["cursor"].split())


def same_screen(console, memory, with_shape=True):
    if console is None:
        return False
    if console["text"] != memory["text"] or console["attr"] != memory["attr"]:
        return False
    c, m = cursor_of(console), cursor_of(memory)
    return c == m if with_shape else c[:2] == m[:2]


def show_difference(label, console, memory):
    print(f"--- {label}: the console shows")
    if console is None:
        print("(nothing)")
        return
    print("cursor", console.get("cursor"), "want", memory.get("cursor"))
    for row, (got, want) in enumerate(zip(console["text"], memory["text"])):
        if got != want:
            text = bytes.fromhex(got).decode("cp437", "replace")
            wanted = bytes.fromhex(want).decode("cp437", "replace")
            print(f"row {row + 1}: {text!r}\n   want {wanted!r}")
    for row, (got, want) in enumerate(zip(console["attr"], memory["attr"])):
        if got != want:
            print(f"row {row + 1} colours: {got}\n             want {want}")


class Failure(Exception):
    pass


class NoConsole(Failure):
    """Wine gave the probe no console: its own buffer reads as nothing,
    before the program is even started, so the run says nothing of the
    program."""


def check_window(window_id, run_dir, message):
    """The console window appeared; where it did not because Wine gave the
    probe no console at all (its state before the program starts reads as
    an empty buffer), that is told apart as NoConsole."""
    if window_id:
        return
    before = read_dump(os.path.join(run_dir, "before.txt"))
    if before is not None and before.get("buffer") == "0 0":
        raise NoConsole(message + " (Wine gave the probe no console)")
    raise Failure(message)


def with_console(run, *args):
    """Runs one wineconsole case; a case whose probe Wine gave no console
    (seen now and then on a loaded machine) is said in the log and made
    once more. Any other failure fails at once."""
    try:
        run(*args)
    except NoConsole as error:
        print(f"{error}: the case is made once more", flush=True)
        run(*args)


def check(condition, message):
    if not condition:
        raise Failure(message)


def memory_screens(args, steps, work, name):
    script = os.path.join(work, name + ".keys")
    with open(script, "w") as f:
        for step in steps:
            f.write(" ".join("%02x/%02x" % KEYS[key] for key in step
                             if key not in WINDOW_STEPS) + "\n")
    done = subprocess.run(args.wine + [args.screens, script],
                          stdout=subprocess.PIPE, check=True, timeout=120)
    return parse_screens(done.stdout.decode())


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# The colour display's colours, which the program's buffer must show.
PC_PALETTE = ("000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa "
              "555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff")


def check_given_back(before, after, status="0"):
    """The user's buffer after the run is the one before it: every line of
    its history with its colours, its size, window, colours, palette,
    cursor and modes."""
    check(len(before["line"]) == 300, "the probe wrote no history")
    lost = [line.split(" ", 1)[0] for line, kept in
            zip(before["line"], after["line"]) if line != kept]
    check(len(after["line"]) == len(before["line"]) and not lost,
          f"history lines changed or lost: {lost[:10]} "
          f"({len(lost)} of {len(before['line'])})")
    for field in ("buffer", "window", "attributes", "palette", "cursor",
                  "input_mode", "output_mode"):
        check(after[field] == before[field],
              f"{field} not given back: {after[field]} after, "
              f"{before[field]} before")
    check(after.get("exit") == status,
          f"exit status {after.get('exit')}, want {status}")


# Wine keeps a colour table per buffer and ignores the one a program sets,
# so the table cannot show whether the user's is written back. Wine's
# console trace shows the calls instead: each buffer made active, and each
# SetConsoleScreenBufferInfoEx (which carries the table), by handle.
TRACE = "-all,trace+console"


def colour_calls(trace_path):
    calls = []
    with open(trace_path, errors="replace") as f:
        for line in f:
            for kind, call in (("active", ":SetConsoleActiveScreenBuffer ("),
                               ("table", ":SetConsoleScreenBufferInfoEx (")):
                at = line.find(call)
                if at >= 0:
                    handle = line[at + len(call):].split(",")[0].split(")")[0]
                    calls.append((kind, handle))
    return calls


def check_colours_given_back(trace_path, loaded=True):
    """The PC's colours were set in the program's buffer (the first made
    active) and the user's table written back through the user's buffer
    (the last made active) after that and before it showed again; or, for
    a run that never drew the dialogue, no table set at all."""
    calls = colour_calls(trace_path)
    tables = [handle for kind, handle in calls if kind == "table"]
    if not loaded:
        check(not tables, f"a colour table was set: {calls}")
        return
    active = [(at, handle) for at, (kind, handle) in enumerate(calls)
              if kind == "active"]
    check(len(active) >= 2, f"no buffer of the program's own: {calls}")
    own, (back, user) = active[0][1], active[-1]
    check(own != user, f"the same buffer made active at both ends: {calls}")
    loads = [at for at, call in enumerate(calls) if call == ("table", own)]
    check(loads, f"the PC's colours were not set: {calls}")
    check(("table", user) in calls[loads[-1]:back],
          f"the user's colour table was not written back: {calls}")


def run_in_wineconsole(args, display, work, name, steps, shape_checks):
    """Types `steps` into the program in wineconsole; each step's screen must
    become the in-memory platform's. The last step ends the run."""
    expected = memory_screens(args, steps, work, name)
    run_dir = os.path.join(work, name)
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    # The prefix's first program decides whether its desktop draws on a
    # display: a server started without one (by memory_screens, or by the
    # tests before) would leave the console without a window.
    stop_wineserver()
    env = dict(os.environ, DISPLAY=display, WINEDEBUG=TRACE)
    trace = os.path.join(work, name + ".log")
    console = subprocess.Popen(
        ["wineconsole", args.probe, windows_path(run_dir),
         windows_path(args.exe)], env=env, stdout=subprocess.DEVNULL,
        stderr=open(trace, "wb"))
    try:
        def window():
            found = subprocess.run(
                ["xdotool", "search", "--name", "console_probe"], env=env,
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            ids = found.stdout.split()
            return ids[0].decode() if ids else None

        window_id = eventually(window)
        check_window(window_id, run_dir, "the console window did not appear")
        screen_file = os.path.join(run_dir, "screen.txt")
        after_file = os.path.join(run_dir, "after.txt")
        before = eventually(lambda: read_dump(os.path.join(run_dir,
                                                           "before.txt")))
        check(before, "the probe wrote no state")
        # While the window is too small the waiting line shows instead of
        # the dialogue, which goes on reading keys.
        cramped = False
        for number, keys in enumerate([[]] + steps):
            want = expected[number]
            cramped = ("shrink" in keys) or (cramped and "grow" not in keys)

            def type_keys():
                subprocess.run(["xdotool", "windowfocus", "--sync",
                                window_id], env=env, check=True, timeout=30)
                for step in (key for key in keys if key in WINDOW_STEPS):
                    width, height = WINDOW_STEPS[step]
                    subprocess.run(["xdotool", "windowsize", window_id,
                                    str(width), str(height)], env=env,
                                   check=True, timeout=30)
                pressed = [key for key in keys if key not in WINDOW_STEPS]
                if pressed:
                    subprocess.run(["xdotool", "key", "--delay", "20"] +
                                   pressed, env=env, check=True, timeout=60)

            if keys:
                type_keys()
            if "end" in want:
                # A key that comes during the key wait's pause is dropped,
                # and nothing on the screen tells when the pause is over:
                # the user presses again until the run ends.
                def ended():
                    after = read_dump(after_file)
                    if after is None:
                        try:
                            type_keys()
                        except subprocess.CalledProcessError:
                            # The window went between the look and the
                            # keys: the run is ending, and the probe's
                            # state after it comes next (or the wait's
                            # deadline fails the case).
                            pass
                        time.sleep(1)
                    return after

                after = eventually(ended)
                check(after, f"{name}: the run did not end after {keys}")
                # The program's last screen, as the probe last saw its
                # buffer: the run's final update may come after that look.
                last = read_dump(screen_file)
                if not (same_screen(last, want, with_shape=False) or
                        same_screen(last, expected[number - 1],
                                    with_shape=False)):
                    show_difference(f"{name} at its end", last, want)
                    raise Failure(f"{name}: the last screen differs")
                check_given_back(before, after)
                check_colours_given_back(trace)
                break
            if cramped:
                def wait_line():
                    shown = read_dump(screen_file)
                    if shown is None:
                        return None
                    left, top, right, bottom = (
                        int(v) for v in shown["window"].split())
                    size = f"{right - left + 1}x{bottom - top + 1}"
                    row = shown["show"][top][left:] if top < 25 else ""
                    return ("eds 73x24" in row and size in row and
                            "Enlarge" in row and
                            not any("Date" in r for r in shown["show"]))
                check(eventually(wait_line),
                      f"{name}, step {number} {keys}: no waiting line in "
                      f"the small window: {read_dump(screen_file)}")
                continue
            got = eventually(
                lambda: (lambda d: d if same_screen(d, want) else None)(
                    read_dump(screen_file)))
            if not got:
                show_difference(f"{name}, step {number} {keys}",
                                read_dump(screen_file), want)
                raise Failure(f"{name}: step {number} shows otherwise")
            check(got["buffer"] == "80 25" and got["window"] == "0 0 79 24",
                  f"{name}: console not 80 x 25 while running: "
                  f"{got['buffer']} / {got['window']}")
            # Wine 8 takes the colour table of SetConsoleScreenBufferInfoEx
            # and ignores it: there the buffer keeps the console's colours.
            check(got["palette"] in (PC_PALETTE, before["palette"]),
                  f"{name}: the program's buffer has the palette "
                  f"{got['palette']}")
            if number == 0:
                print(f"{name}: the program's buffer has "
                      f"{'the PC' if got['palette'] == PC_PALETTE else 'the console'}"
                      "'s palette")
            mode = int(got["input_mode"], 16)
            check(mode & 0x7 == 0, f"{name}: input mode {mode:x} edits, "
                  "echoes or takes Ctrl-C as a signal")
            if number in shape_checks:
                size, visible = cursor_of(got)[2:]
                check((size, visible) == shape_checks[number],
                      f"{name}: step {number}: cursor size {size}, "
                      f"visible {visible}; want {shape_checks[number]}")
        else:
            raise Failure(f"{name}: the script did not end the run")
        check(console.wait(timeout=DEADLINE) is not None,
              "wineconsole did not end")
    finally:
        if console.poll() is None:
            console.kill()
            console.wait()


def stop_wineserver():
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL,
                   timeout=60)
    subprocess.run(["wineserver", "-w"], stderr=subprocess.DEVNULL,
                   timeout=60)


def start_xvfb(screen):
    """An Xvfb server with one screen of `screen` pixels, on a display
    number it picks itself: the server and its display name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
         "-nolisten", "tcp"], pass_fds=(write_end,),
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as reader:
        while not number.endswith(b"\n"):
            byte = reader.read(1)
            if not byte:
                break
            number += byte
    if not number.strip():
        xvfb.terminate()
        xvfb.wait()
        raise Failure("Xvfb reported no display")
    return xvfb, ":" + number.strip().decode()


def leave_wait_line_in_wineconsole(args, display, work, key):
    """On a screen too small for the dialogue the program waits with the
    waiting line; `key` (xdotool's name) leaves with status 1 and the
    console as it was."""
    name = "wait_" + key.replace("+", "_")
    run_dir = os.path.join(work, name)
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(run_dir)
    stop_wineserver()
    env = dict(os.environ, DISPLAY=display, WINEDEBUG=TRACE)
    trace = os.path.join(work, name + ".log")
    console = subprocess.Popen(
        ["wineconsole", args.probe, windows_path(run_dir),
         windows_path(args.exe)], env=env, stdout=subprocess.DEVNULL,
        stderr=open(trace, "wb"))
    try:
        def window():
            found = subprocess.run(
                ["xdotool", "search", "--name", "console_probe"], env=env,
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            ids = found.stdout.split()
            return ids[0].decode() if ids else None

        window_id = eventually(window)
        check_window(window_id, run_dir,
                     f"{name}: the console window did not appear")
        screen_file = os.path.join(run_dir, "screen.txt")
        shown = eventually(lambda: (lambda d: d if d and any(
            "Enlarge, or q." in row for row in d["show"]) else None)(
                read_dump(screen_file)))
        check(shown, f"{name}: no waiting line: {read_dump(screen_file)}")
        before = read_dump(os.path.join(run_dir, "before.txt"))
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id],
                       env=env, check=True, timeout=30)
        subprocess.run(["xdotool", "key", key], env=env, check=True,
                       timeout=30)
        after = eventually(lambda: read_dump(os.path.join(run_dir,
                                                          "after.txt")))
        check(after, f"{name}: {key} did not leave the waiting line")
        check_given_back(before, after, status="1")
        check_colours_given_back(trace, loaded=False)
        check(console.wait(timeout=DEADLINE) is not None,
              "wineconsole did not end")
    finally:
        if console.poll() is None:
            console.kill()
            console.wait()


def wineconsole_test(args, work):
    for tool in ("Xvfb", "xdotool", "wineconsole"):
        if shutil.which(tool) is None:
            print(f"console test: {tool} is missing")
            return 77
    xvfb, display = start_xvfb("1280x1024x24")
    try:
        dialogue = [
            typed("1,31,2000"),
            ["Insert"],            # insert mode: the tall cursor
            ["Home", "End"],       # a move ends insert mode
            ["Return"],
            typed("3,1,2000") + ["Return"],
            ["ctrl+Pause"],        # Ctrl-Break at the reply: dropped
            ["x"],                 # refused: bell, and asked again
            ["n"],
            ["ctrl+t"],            # the key labels on row 25
            typed("1,2") + ["ctrl+c"],
            [],                    # the pause, whose keys are dropped
            ["space"],             # the key wait after the break
        ]
        with_console(run_in_wineconsole, args, display, work, "dialogue",
                     dialogue, {1: (13, 1), 2: (50, 1), 3: (13, 1), 5: (13, 0)})
        with_console(run_in_wineconsole, args, display, work, "break",
                     [typed("1,2") + ["ctrl+Pause"], [], ["space"]], {})
        # A window made too small during the run: the waiting line shows
        # while the keys still count. Made larger than the dialogue, the
        # program's buffer goes back to 80x25 and shows the dialogue as it
        # now is.
        with_console(run_in_wineconsole, args, display, work, "exit",
                     [typed("1,31,2000") + ["Return"], ["shrink"],
                      typed("3,1,2000") + ["Return"], ["grow"], ["e"]], {})
    finally:
        xvfb.terminate()
        xvfb.wait()
    # A screen that shows at most 60x20 cells: the console's window cannot
    # be made large enough, and the program waits. Ctrl-Break and Ctrl-C
    # come here as the console's signal and as a key record.
    xvfb, display = start_xvfb("480x320x24")
    try:
        for key in ("ctrl+Pause", "Escape", "ctrl+c", "q"):
            with_console(leave_wait_line_in_wineconsole, args, display, work, key)
    finally:
        xvfb.terminate()
        xvfb.wait()
    return 0


class TmuxRun:
    """The probe and kalendrix.exe (with `arguments`) on Wine's console in a
    tmux pane of `columns` x `rows`."""

    def __init__(self, args, work, name, columns, rows, arguments=(),
                 program=None):
        self.run_dir = os.path.join(work, name)
        shutil.rmtree(self.run_dir, ignore_errors=True)
        os.makedirs(self.run_dir)
        socket = f"kalendrix-windows-{os.getpid()}-{name}"
        self.tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
        self.trace = os.path.join(self.run_dir, "trace.log")
        command = "exec " + " ".join(shlex.quote(word) for word in
            ["env", "-u", "DISPLAY", f"WINEPREFIX={args.prefix}",
             f"WINEDEBUG={TRACE}", "wine", args.probe,
             windows_path(self.run_dir), program or windows_path(args.exe)] +
            list(arguments)) + " 2> " + shlex.quote(self.trace)
        subprocess.run(self.tmux + ["new-session", "-d", "-x", str(columns),
                                    "-y", str(rows), command],
                       check=True, timeout=30)

    def shows(self, text):
        def look():
            shown = subprocess.run(
                self.tmux + ["capture-pane", "-p"], stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
            return text in shown
        return eventually(look)

    def type(self, text):
        subprocess.run(self.tmux + ["send-keys", "-l", text], check=True)

    def keys(self, name):
        subprocess.run(self.tmux + ["send-keys", name], check=True)

    def dump(self, name):
        return read_dump(os.path.join(self.run_dir, name))

    def ended(self):
        return eventually(lambda: self.dump("after.txt"))

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], stderr=subprocess.DEVNULL)


def tmux_test(args, work):
    if shutil.which("tmux") is None:
        print("console test: tmux is missing")
        return 77
    # One computation and E.
    pane = TmuxRun(args, work, "tmux", 80, 25)
    try:
        check(pane.shows("Starting Date :  ?"), "tmux: no starting prompt")
        pane.type("1,31,2000\r")
        check(pane.shows("Ending Date :"), "tmux: no ending prompt")
        pane.type("3,1,2000\r")
        check(pane.shows("Total Time = 30 Days = .082 Years = 720 Hours"),
              "tmux: no result")
        check(pane.shows("(N)ext  or  (E)xit  ?"), "tmux: no reply prompt")
        pane.type("e")
        after = pane.ended()
        check(after, "tmux: the run did not end on E")
        check_given_back(pane.dump("before.txt"), after)
        check_colours_given_back(pane.trace)
    finally:
        pane.close()
    # Ctrl-C in a date line, which Wine's console here sends only as a
    # signal: the break key all the same, then the key wait.
    pane = TmuxRun(args, work, "tmux_break", 80, 25)
    try:
        check(pane.shows("Starting Date :  ?"), "tmux: no starting prompt")
        pane.type("1,2")
        check(pane.shows("? 1,2"), "tmux: the date typed does not show")
        pane.keys("C-c")
        check(pane.shows("Hit any key to return to system"),
              "tmux: Ctrl-C did not break the run")
        # Keys during the key wait's pause are dropped: pressed until the
        # run ends.
        after = eventually(lambda: pane.type(" ") or
                           eventually(lambda: pane.dump("after.txt"), 1))
        check(after, "tmux: the key wait did not end")
        check_given_back(pane.dump("before.txt"), after)
        check_colours_given_back(pane.trace)
    finally:
        pane.close()
    # A console too small for the dialogue: the wait line, and q, Esc or
    # Ctrl-C leaves (Wine's console here sends Esc without its character
    # and Ctrl-C only as a signal).
    for key in ("q", "Escape", "C-c"):
        pane = TmuxRun(args, work, "tmux_small", 60, 20)
        try:
            check(pane.shows("Kalendrix needs 73x24, this is 60x20. "
                             "Enlarge, or q."), "tmux 60x20: no wait line")
            check(pane.dump("after.txt") is None, "tmux 60x20: the run ended")
            pane.keys(key)
            after = pane.ended()
            check(after, f"tmux 60x20: {key} did not leave")
            check_given_back(pane.dump("before.txt"), after, status="1")
            check_colours_given_back(pane.trace, loaded=False)
        finally:
            pane.close()
    # The way for consoles without a second buffer: drawn in the user's
    # buffer, which comes back whole.
    runner = argparse.Namespace(**dict(vars(args), exe=args.user_buffer))
    pane = TmuxRun(runner, work, "tmux_user_buffer", 80, 25)
    try:
        check(pane.shows("DRAWN IN THE USER'S BUFFER"),
              "tmux: nothing drawn in the user's buffer")
        pane.type("x")
        after = pane.ended()
        check(after, "tmux: the user's buffer screen did not end")
        check_given_back(pane.dump("before.txt"), after)
    finally:
        pane.close()
    # Input redirected: nobody typed into the run, so its last screen is
    # written into the user's buffer at its cursor, as output; the history
    # above the cursor stays.
    source = os.path.join(work, "dates.txt")
    with open(source, "wb") as f:
        f.write(b"1,31,2000\r3,1,2000\rE")
    pane = TmuxRun(args, work, "tmux_redirected", 80, 25,
                   ["/c", windows_path(args.exe), "<", windows_path(source)],
                   program="cmd")
    try:
        after = pane.ended()
        check(after and after.get("exit") == "0",
              "tmux: the redirected run did not end with status 0")
        before = pane.dump("before.txt")
        cursor_row = cursor_of(before)[0]
        check(after["line"][:cursor_row] == before["line"][:cursor_row],
              "tmux: the history above the cursor changed")
        check(any("Total Time = 30 Days = .082 Years = 720 Hours" in line
                  for line in after["line"][cursor_row:]),
              "tmux: the last screen is not in the user's buffer")
    finally:
        pane.close()
    # The help, without the dialogue: no key is typed, and the run ends.
    for flag in ("/?", "-?", "/help", "-h"):
        pane = TmuxRun(args, work, "tmux_help", 80, 25, [flag])
        try:
            check(pane.shows("Usage: kalendrix [/? | -h | --help] "
                             "[--version]"), f"tmux {flag}: no help")
            after = pane.ended()
            check(after and after.get("exit") == "0",
                  f"tmux {flag}: the help did not end with status 0")
        finally:
            pane.close()
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--surface", choices=("wineconsole", "tmux"),
                        required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--user-buffer", required=True)
    parser.add_argument("--screens", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    args.prefix = os.path.abspath(args.prefix)
    os.environ.update(WINEPREFIX=args.prefix, WINEDEBUG="-all",
                      WINEDLLOVERRIDES="mscoree,mshtml=")
    args.wine = ["wine"]
    os.makedirs(args.work, exist_ok=True)
    try:
        if args.surface == "wineconsole":
            status = wineconsole_test(args, args.work)
        else:
            status = tmux_test(args, args.work)
    except Failure as failure:
        print("FAILED:", failure)
        status = 1
    finally:
        # Whatever is left of the run in this prefix, the probe and the
        # program included, ends with its server.
        stop_wineserver()
    if status == 0:
        print(f"console test ({args.surface}): passed")
    return status


if __name__ == "__main__":
    sys.exit(main())
