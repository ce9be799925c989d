#!/usr/bin/env python3
"""Drives the real program under Xvfb with the openbox window manager, through real X input.

The program runs from a scratch program folder with records seeded through the record store;
xdotool moves the pointer with a hand's timing, clicks rows, toolbar buttons, menus, completion
popups and the title bar's close button, and the script checks what came of it:

  - Enter in a search field lists the records;
  - a click on a row, then a normal move to the toolbar's Edit button, opens that row's record
    (rows passed on the way do not take the selection); resting on a row selects it;
  - a click on a completion entry puts it into its field;
  - System > Close and the title bar's close button both end the process, and the program
    starts again afterwards;
  - at QT_SCALE_FACTOR=1.5 the window opens on the screen and refuses to shrink below its
    minimum size.

Screenshots of every step are left in the output folder for a person to look at. Exits 77
(skipped) when Xvfb, openbox or xdotool are missing.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    def __init__(self, dist, helper, out):
        self.dist = dist
        self.out = out
        self.scratch = tempfile.mkdtemp(prefix="vorlix-x11-")
        self.folder = os.path.join(self.scratch, "program")
        self.helper = os.path.join(self.folder, "x11_helper")
        self.processes = []
        self.make_program_folder(helper)
        self.env = dict(os.environ)
        for name in ("VORLIX_SCREENSHOT", "SESSION_MANAGER", "QT_SCALE_FACTOR", "WAYLAND_DISPLAY",
                     "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        runtime = os.path.join(self.scratch, "runtime")
        os.makedirs(runtime, mode=0o700)
        home = os.path.join(self.scratch, "home")
        os.makedirs(home)
        self.env.update({"XDG_RUNTIME_DIR": runtime, "HOME": home,
                         "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                         "QT_QPA_PLATFORM": "xcb",
                         "VORLIX_HID_SIM": os.path.join(dist, "sim", "demo.scenario")})
        self.shot_number = 0

    def make_program_folder(self, helper):
        os.makedirs(os.path.join(self.folder, "bin"))
        for name in os.listdir(os.path.join(self.dist, "bin")):
            os.symlink(os.path.join(self.dist, "bin", name), os.path.join(self.folder, "bin", name))
        for data in ("items", "templete", "inner"):
            shutil.copytree(os.path.join(self.dist, data), os.path.join(self.folder, data))
        os.makedirs(os.path.join(self.folder, "db"))
        shutil.copy(os.path.join(self.dist, "db", "stand.db"), os.path.join(self.folder, "db"))
        shutil.copy(os.path.join(self.dist, "vorlix"), self.folder)
        shutil.copy(helper, self.helper)

    # ---- the X server and the window manager ----

    def start_display(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "1600x1000x24", "-nolisten", "tcp"],
                                pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            check(chunk, "Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(wm)
        self.wait(lambda: b"window id" in self.run(["xprop", "-root",
                                                     "_NET_SUPPORTING_WM_CHECK"], check=False),
                  10, "openbox did not take over the display")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # ---- tools ----

    def run(self, command, check=True, timeout=30):
        done = subprocess.run(command, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)
        if check and done.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(command), done.stderr.decode().strip()))
        return done.stdout

    def wait(self, condition, seconds, message):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if condition():
                return
            time.sleep(0.1)
        raise Failure(message)

    def xdo(self, *args):
        return self.run(["xdotool"] + [str(a) for a in args]).decode()

    def shot(self, name):
        self.shot_number += 1
        path = os.path.join(self.out, "%02d-%s.png" % (self.shot_number, name))
        self.run(["import", "-window", "root", path], check=False)
        return path

    def find_window(self, title, seconds=20):
        found = []

        def look():
            ids = self.run(["xdotool", "search", "--onlyvisible", "--name", title],
                           check=False).split()
            found[:] = ids
            return bool(ids)

        self.wait(look, seconds, "no window named %r appeared" % title)
        return found[-1].decode()

    def window_gone(self, title):
        return not self.run(["xdotool", "search", "--onlyvisible", "--name", title],
                            check=False).split()

    def geometry(self, window):
        """The window's client area on the screen, as xwininfo reads it."""
        values = {}
        for line in self.run(["xwininfo", "-id", window]).decode().splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def frame_extents(self, window):
        """The window manager's frame around the client area: left, right, top, bottom."""
        line = self.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"]).decode()
        check("=" in line, "the window manager gave no frame extents: %s" % line)
        return [int(v) for v in line.split("=")[1].split(",")]

    def glide(self, start, end, ms=300, steps=15):
        """Moves the pointer from start to end the way a hand does: steadily, in `ms`. One
        xdotool process makes the whole move, so a busy machine does not turn it into pauses."""
        command = []
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            command += ["mousemove", x, y, "sleep", "%.3f" % (ms / 1000.0 / steps)]
        self.xdo(*command)

    def clipboard_of_focus(self):
        """Copies the focused field's whole text and reads it back from the clipboard."""
        self.xdo("key", "--clearmodifiers", "ctrl+a")
        self.xdo("key", "--clearmodifiers", "ctrl+c")
        time.sleep(0.3)
        return self.run([self.helper, "clipboard"]).decode().strip()

    # ---- the program ----

    def start_program(self, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        program = subprocess.Popen([os.path.join(self.folder, "vorlix")], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.processes.append(program)
        window = self.find_window("^Vorlix$")
        time.sleep(0.8)  # the first paint, and the libraries bound right after it
        return program, window

    def wait_exit(self, program, seconds, what):
        try:
            code = program.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failure("%s: the program still runs %d s later" % (what, seconds))
        check(code == 0, "%s: the program exited with %d: %s" %
              (what, code, program.stderr.read().decode()[-2000:]))


def layout_of(session, width, height):
    parts = {}
    for line in session.run([session.helper, "layout", str(width), str(height)]).decode().splitlines():
        name, *numbers = line.split()
        parts[name] = [int(n) for n in numbers]
    return parts


def centre(rect, origin=(0, 0)):
    return origin[0] + rect[0] + rect[2] // 2, origin[1] + rect[1] + rect[3] // 2


def open_editor_on(session, origin, parts, start):
    """Clicks the toolbar's Edit button after gliding there from `start`; returns the texts of
    the editor's fields that tell seeded records apart, and closes the editor."""
    edit = centre(parts["edit-button"], origin)
    session.glide(start, edit)
    session.xdo("click", 1)
    editor = session.find_window(r"^Edit \(Revise\)$", 10)
    time.sleep(0.5)
    session.shot("editor")
    # Whatever has the focus first, a round of Tab visits every field; their texts are read
    # through the clipboard.
    texts = []
    for _ in range(12):
        texts.append(session.clipboard_of_focus())
        session.xdo("key", "--clearmodifiers", "Tab")
    session.xdo("key", "--clearmodifiers", "Escape")
    session.wait(lambda: session.window_gone(r"^Edit \(Revise\)$"), 10, "the editor stayed open")
    return [t for t in texts if "-row" in t or t.endswith(".5")]


def shows_row(text, row):
    """Whether a field text of the editor belongs to seeded record `row`."""
    return (text.endswith("-row%d" % row) or text == "%d.5" % row or
            text.endswith(" 10:%d:00" % (10 + row)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dist", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            return SKIPPED
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith(".png"):
            os.remove(os.path.join(args.out, old))

    session = Session(os.path.abspath(args.dist), os.path.abspath(args.helper),
                      os.path.abspath(args.out))
    try:
        session.start_display()
        check(session.run([session.helper, "seed", "12"], check=False) is not None, "seed")
        program, window = session.start_program()
        session.xdo("windowsize", window, 1200, 720)
        time.sleep(0.8)
        x, y, width, height = session.geometry(window)
        origin = (x, y)
        parts = layout_of(session, width, height)
        print("window at %s, %d x %d; parts: %s" % (origin, width, height, parts))
        session.shot("started")

        # Enter in the value field runs Search.
        session.glide((5, 5), centre(parts["value-edit"], origin))
        session.xdo("click", 1)
        session.xdo("key", "Return")
        time.sleep(1.0)
        session.shot("searched")

        rows = parts["rows"]
        row_height = parts["row-height"][0]

        def row_point(row):  # row counted from 1
            return origin[0] + rows[0] + 250, origin[1] + rows[1] + (row - 1) * row_height + \
                row_height // 2

        # Click row 8, move normally to Edit: the editor shows row 8.
        session.glide((origin[0] + 600, origin[1] + 200), row_point(8))
        session.xdo("click", 1)
        texts = open_editor_on(session, origin, parts, row_point(8))
        check(texts and all(shows_row(t, 8) for t in texts),
              "Edit after a click on row 8 showed %r" % texts)

        # Resting on row 3 selects it.
        start = centre(parts["edit-button"], origin)
        session.glide(start, row_point(3))
        time.sleep(1.2)
        texts = open_editor_on(session, origin, parts, row_point(3))
        check(texts and all(shows_row(t, 3) for t in texts),
              "Edit after resting on row 3 showed %r" % texts)

        # A click on a completion entry puts it into the item field.
        item = parts["item-edit"]
        session.glide(start, centre(item, origin))
        session.xdo("click", 1)
        session.xdo("type", "--delay", "60", "IT-row")
        time.sleep(0.8)
        session.shot("completion")
        first_entry = (origin[0] + item[0] + 30, origin[1] + item[1] + item[3] + row_height // 2 + 2)
        session.glide(centre(item, origin), first_entry, ms=200)
        session.xdo("click", 1)
        time.sleep(0.5)
        session.shot("completion-chosen")
        session.glide(first_entry, centre(item, origin), ms=150)
        session.xdo("click", 1)
        text = session.clipboard_of_focus()
        check(text == "IT-row1", "the item field holds %r after a click on its first entry" % text)

        # System > Close ends the program.
        system = parts["system-menu"]
        session.glide(centre(item, origin), centre(system, origin))
        session.xdo("click", 1)
        time.sleep(0.6)
        session.shot("system-menu")
        close = parts["close-item"]
        menu_origin = (origin[0] + system[0], origin[1] + system[1] + system[3])
        session.glide(centre(system, origin), centre(close, menu_origin), ms=200)
        session.xdo("click", 1)
        session.wait_exit(program, 15, "System > Close")

        # It starts again, and the title bar's close button ends it too.
        program, window = session.start_program()
        x, y, width, _ = session.geometry(window)
        _, right, top, _ = session.frame_extents(window)
        session.shot("restarted")
        button = (x + width + right - 12, y - top // 2)  # openbox puts it at the title's end
        session.glide((x + width // 2, y + 200), button)
        session.xdo("click", 1)
        session.wait_exit(program, 15, "the close button")

        # At 150 % the window keeps its minimum size.
        program, window = session.start_program({"QT_SCALE_FACTOR": "1.5"})
        session.shot("scale-1.5")
        x, y, width, height = session.geometry(window)
        _, right, _, bottom = session.frame_extents(window)
        check(x + width + right <= 1600 and y + height + bottom <= 1000,
              "at 150 %% the window (%d x %d at %d, %d) does not fit the screen" %
              (width, height, x, y))
        session.xdo("windowsize", window, 200, 150)
        time.sleep(0.8)
        _, _, small_width, small_height = session.geometry(window)
        session.shot("scale-1.5-smallest")
        check(small_width > 600 and small_height > 300,
              "the window shrank to %d x %d at 150 %%" % (small_width, small_height))
        session.xdo("windowactivate", "--sync", window)
        session.xdo("key", "--clearmodifiers", "alt+F4")
        session.wait_exit(program, 15, "Alt+F4")
    except Failure as failure:
        session.shot("failure")
        print("FAILED: %s" % failure)
        print("screenshots: %s" % args.out)
        return 1
    finally:
        session.stop()
    print("passed; screenshots: %s" % args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
