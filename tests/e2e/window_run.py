#!/usr/bin/env python3
"""Starts the real corvask the way a user does and drives it from outside.

A private X server (Xvfb), a private session bus with the accessibility bus, a temporary home and
git configuration, and a generated repository. Keys go through xdotool; widgets are found by their
accessible names over AT-SPI. Every wait polls with a limit; on failure the screen and the
program's standard error are kept as artefacts.
"""

import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LIMIT = 60.0
HERE = os.path.dirname(os.path.abspath(__file__))


class Failure(Exception):
    pass


def wait_for(what, probe, limit=LIMIT):
    """Polls probe() until it returns something true; fails naming `what` after `limit` seconds."""
    deadline = time.monotonic() + limit
    while True:
        answer = probe()
        if answer:
            return answer
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.1)


def run(command, env=None, cwd=None, check=True, input=None):
    done = subprocess.run(command, env=env, cwd=cwd, input=input, capture_output=True, text=True)
    if check and done.returncode != 0:
        raise Failure(f"{' '.join(command)} failed: {done.stderr.strip()}")
    return done.stdout


class Desktop:
    """Xvfb, a session bus and the accessibility bus, in a private home."""

    def __init__(self, root, width, height, color_scheme=None, home=None):
        """With `home`, a later session of the same user: that home as it was left, on a new screen."""
        self.root = root
        self.home = home or os.path.join(root, "home")
        os.makedirs(self.home, exist_ok=home is not None)
        self.env = {
            "HOME": self.home,
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(root, "runtime"),
            "GIT_CONFIG_NOSYSTEM": "1",
            "GIT_CONFIG_GLOBAL": os.path.join(self.home, ".gitconfig"),
            "SHELL": "/bin/bash",
        }
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.processes = []
        if home is not None:
            self._start_x(width, height)
            self._start_buses()
            return
        with open(self.env["GIT_CONFIG_GLOBAL"], "w") as config:
            config.write("[user]\n\tname = Test User\n\temail = test@example.com\n"
                         "[init]\n\tdefaultBranch = main\n[commit]\n\tgpgsign = false\n")
        # A new branch is only created, so the window stays on this worktree for the later steps.
        os.makedirs(os.path.join(self.env["XDG_CONFIG_HOME"], "corvask"))
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "corvask", "corvask.conf"), "w") as settings:
            settings.write("[General]\nnewBranchPlace=nowhere\n")
        self._install_stub_agents()
        self._start_x(width, height)
        self._start_buses()
        if color_scheme is not None:
            self._start_portal(color_scheme)

    def _install_stub_agents(self):
        """`claude` and `codex` are the stub of the session tests, first on the login shells' PATH."""
        folder = os.path.join(self.home, "bin")
        os.makedirs(folder)
        for name in ("claude", "codex"):
            shutil.copy(os.path.join(HERE, "..", "data", "stub_agent.py"), os.path.join(folder, name))
            os.chmod(os.path.join(folder, name), 0o755)
        with open(os.path.join(self.home, ".bash_profile"), "w") as profile:
            profile.write('export PATH="$HOME/bin:$PATH"\n')

    def _start_x(self, width, height):
        # A display far from the low numbers that other tests' servers take (-displayfd counts up from
        # 0, xvfb-run from 99): one that is shutting down can still hold its socket after its lock is
        # gone, and a server started on its number then serves no one.
        for number in random.sample(range(200, 900), 20):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            # Without -noreset the server starts over each time its last client goes, and a client that
            # comes meanwhile is turned away.
            xvfb = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x24",
                                     "-nolisten", "tcp", "-noreset"], stderr=subprocess.DEVNULL)
            socket = f"/tmp/.X11-unix/X{number}"
            deadline = time.monotonic() + LIMIT
            while xvfb.poll() is None and not os.path.exists(socket) and time.monotonic() < deadline:
                time.sleep(0.05)
            # The socket is there a moment before the server answers on it (and a dying server's
            # socket may still be there when ours finds its number taken and ends).
            display = dict(self.env, DISPLAY=f":{number}")
            if xvfb.poll() is None and os.path.exists(socket) and wait_for(
                    "the X server to answer", lambda: xvfb.poll() is not None or subprocess.run(
                        ["xprop", "-root", "-len", "0", "RESOURCE_MANAGER"], env=display,
                        capture_output=True).returncode == 0) and xvfb.poll() is None:
                self.processes.append(xvfb)
                self.env["DISPLAY"] = f":{number}"
                return
            xvfb.kill()
            xvfb.wait()
        raise Failure("Xvfb did not start")

    def _start_buses(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, text=True, env=self.env)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if os.path.exists(launcher):
            self.processes.append(subprocess.Popen([launcher, "--launch-immediately"], env=self.env,
                                                   stderr=subprocess.DEVNULL))
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.env["QT_ACCESSIBILITY"] = "1"

    def _start_portal(self, color_scheme):
        portal = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "fake_portal.py"), str(color_scheme)],
                                  env=self.env, stdout=subprocess.PIPE, text=True)
        self.processes.append(portal)
        if portal.stdout.readline().strip() != "ready":
            raise Failure("the fake portal did not start")

    def start_window_manager(self):
        """Openbox, so windows get frames, placement and maximising as on a desktop."""
        if not shutil.which("openbox"):
            raise Failure("openbox is missing (scripts/install-deps installs it)")
        log = open(os.path.join(self.root, "openbox.log"), "w")
        manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=log, stderr=log)
        self.processes.append(manager)
        # A manager owns the screen's selection once it is running.
        def running():
            if manager.poll() is not None:
                raise Failure(f"openbox ended with {manager.returncode}: {open(log.name).read().strip()}")
            return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                             env=self.env, check=False)
        wait_for("the window manager", running)

    def start_screen_reader(self):
        """A listener as a screen reader is; the file it writes what it hears to."""
        log = os.path.join(self.root, "screen-reader.log")
        reader = subprocess.Popen([sys.executable, os.path.join(HERE, "screen_reader.py"), log],
                                  env=dict(os.environ, **self.env), stdout=subprocess.PIPE, text=True)
        self.processes.append(reader)
        if reader.stdout.readline().strip() != "ready":
            raise Failure("the screen reader's listener did not start")
        return log

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, capture_output=True)

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()


def make_repository(desktop):
    repo = os.path.join(desktop.root, "greetings")
    os.makedirs(repo)
    def git(*arguments):
        return run(["git", *arguments], env=desktop.env, cwd=repo)
    git("init", "-q")
    # The stub agent keeps its records in the worktree; they are not the user's changes.
    with open(os.path.join(repo, ".git", "info", "exclude"), "a") as exclude:
        exclude.write("*.log\n*.commands\n")
    with open(os.path.join(repo, "greeting.txt"), "w") as file:
        file.write("".join(f"line {n}\n" for n in range(1, 31)))
    with open(os.path.join(repo, "README.md"), "w") as file:
        file.write("# Greetings\n")
    git("add", ".")
    git("commit", "-qm", "Start")
    lines = [f"line {n}\n" for n in range(1, 31)]
    lines[2] = "line 3, said warmly\n"
    lines[24] = "line 25, said twice\n"
    lines.insert(25, "and once more\n")
    with open(os.path.join(repo, "greeting.txt"), "w") as file:
        file.write("".join(lines))
    with open(os.path.join(repo, "notes.txt"), "w") as file:
        file.write("untracked\n")
    return repo


class Program:
    """The corvask process and its window."""

    def __init__(self, desktop, binary, repo, stderr_path, arguments=None, title=None):
        """Started with `arguments` (the repository by default), it shows the window named `title`
        (the repository's on its branch by default)."""
        self.desktop = desktop
        self.mark = f"CORVASK_E2E_RUN={os.getpid()}-{time.monotonic_ns()}"
        env = dict(desktop.env, QT_QPA_PLATFORM="xcb", CORVASK_E2E_RUN=self.mark.split("=", 1)[1])
        self.stderr = open(stderr_path, "w")
        self.process = subprocess.Popen([binary, *([repo] if arguments is None else arguments)], env=env,
                                        stdout=self.stderr, stderr=self.stderr, start_new_session=True)
        self.title = title or f"{os.path.basename(repo)} \u2014 main"
        self.window = wait_for(f"the window titled {self.title!r}", self._find_window)
        self.xdo("windowfocus", "--sync", self.window)

    def _find_window(self):
        if self.process.poll() is not None:
            raise Failure(f"corvask exited with {self.process.returncode}")
        found = run(["xdotool", "search", "--name", "^" + self.title + "$"], env=self.desktop.env, check=False)
        return found.split()[0] if found.split() else None

    def xdo(self, *arguments):
        return run(["xdotool", *arguments], env=self.desktop.env)

    def key(self, chord):
        self.xdo("key", "--clearmodifiers", chord)

    def descendants(self):
        """The live processes that carry this run's mark in their environment."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/environ", "rb") as environ:
                    if self.mark.encode() in environ.read().split(b"\0"):
                        with open(f"/proc/{entry}/stat") as stat:
                            if stat.read().split(") ")[-1].split()[0] != "Z":
                                found.append(int(entry))
            except OSError:
                continue
        return found

    def wait_until_gone(self, limit=LIMIT):
        wait_for("corvask to end", lambda: self.process.poll() is not None, limit)

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.stderr.close()


def geometry(desktop, window):
    """The window's own area (frame left out) on the screen: x, y, width, height."""
    said = run(["xwininfo", "-id", window], env=desktop.env)
    fields = dict(line.strip().split(":", 1) for line in said.splitlines() if ":" in line)
    return tuple(int(fields[name]) for name in ("Absolute upper-left X", "Absolute upper-left Y",
                                                 "Width", "Height"))


class Accessibility:
    """The program's widgets by their accessible names, over the private accessibility bus."""

    def __init__(self, desktop):
        os.environ.update(desktop.env)
        import pyatspi  # reads the bus address from the environment set above
        self.pyatspi = pyatspi

    def _walk(self, node, match):
        try:
            if match(node):
                return node
            for index in range(node.childCount):
                found = self._walk(node.getChildAtIndex(index), match)
                if found:
                    return found
        except Exception:  # a widget went while we looked
            return None
        return None

    def _showing(self, name, role):
        """The first widget of corvask's with that name and role that shows, or None."""
        def match(node):
            return node.name == name and (role is None or node.getRoleName() == role) and \
                node.getState().contains(self.pyatspi.STATE_SHOWING)
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "corvask":
                found = self._walk(app, match)
                if found:
                    return found
        return None

    def find(self, name, role=None, limit=LIMIT):
        return wait_for(f"a {role or 'widget'} named {name!r}", lambda: self._showing(name, role), limit)

    def gone(self, name, role=None, limit=LIMIT):
        """Waits until no such widget shows, as when its sheet has closed."""
        return wait_for(f"the {role or 'widget'} named {name!r} to go",
                        lambda: self._showing(name, role) is None, limit)

    def press(self, name, role="push button"):
        # A widget found may be replaced before it is pressed (the window rebuilds after a change):
        # find it again.
        def pressed():
            try:
                self.find(name, role).queryAction().doAction(0)
                return True
            except Exception:
                return False
        wait_for(f"a press on {name!r}", pressed)

    def focus(self, name, role=None):
        self.find(name, role).queryComponent().grabFocus()

    def find_row(self, start, role, limit=LIMIT):
        """The row of a painted list whose name starts with `start`."""
        def match(node):
            return (node.name or "").startswith(start) and node.getRoleName() == role
        def probe():
            for app in self.pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "corvask":
                    found = self._walk(app, match)
                    if found:
                        return found
            return None
        return wait_for(f"a {role} named {start!r}…", probe, limit)

    def press_row(self, start, role):
        def pressed():
            try:
                self.find_row(start, role).queryAction().doAction(0)
                return True
            except Exception:
                return False
        wait_for(f"a press on {start!r}\u2026", pressed)

    def terminal_text(self):
        """The text of the first terminal on the bus, or None."""
        def match(node):
            return node.getRoleName() == "terminal"
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "corvask":
                found = self._walk(app, match)
                if found:
                    text = found.queryText()
                    return text.getText(0, text.characterCount)
        return None

    def wait_for_focus(self, role, limit=LIMIT, name=None):
        """Waits until a widget of that role (and name, when given) holds the keyboard focus."""
        def match(node):
            return node.getRoleName() == role and (name is None or node.name == name) and \
                node.getState().contains(self.pyatspi.STATE_FOCUSED)
        def probe():
            for app in self.pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "corvask" and self._walk(app, match):
                    return True
            return False
        return wait_for(f"a {role}{f' named {name!r}' if name else ''} to take the focus", probe, limit)

    def text_containing(self, text, limit=LIMIT):
        def match(node):
            return text in (node.name or "")
        def probe():
            for app in self.pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == "corvask":
                    found = self._walk(app, match)
                    if found:
                        return found
            return None
        return wait_for(f"a text containing {text!r}", probe, limit)


def e2e_main(label, steps):
    """The main of a script of steps: `steps(options, root)` in a fresh temporary folder; 0 when every
    step passed, else 1, with what failed said on standard error."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--artefacts", required=True)
    options = parser.parse_args()
    os.makedirs(options.artefacts, exist_ok=True)
    root = tempfile.mkdtemp(prefix=f"corvask-{label}-")
    try:
        steps(options, root)
    except Failure as failure:
        print(f"{label}: {failure}", file=sys.stderr)
        print(f"{label}: the screen and corvask's standard error are in {options.artefacts}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"{label}: every step passed")
    return 0


def stub_log(folder, session):
    """The JSON lines the stub agent of the session logged in the folder."""
    try:
        with open(os.path.join(folder, session + ".log")) as log:
            return [json.loads(line) for line in log if line.strip()]
    except OSError:
        return []


def stub_session(folder, program):
    """The session name of the first stub of `program` that started in the folder."""
    for entry in sorted(os.listdir(folder)):
        if entry.endswith(".log"):
            started = stub_log(folder, entry[:-len(".log")])
            if started and started[0].get("program") == program:
                return entry[:-len(".log")]
    return None


def git(desktop, repo, *arguments):
    return run(["git", *arguments], env=desktop.env, cwd=repo)


def steps(desktop, program, repo, shot=None):
    """The road of a user through the window; `shot` is where to keep the screen before quitting."""
    a11y = Accessibility(desktop)

    # 1. The window shows the repository and its branch; the review opens.
    name = program.xdo("getwindowname", program.window).strip()
    if name != program.title:
        raise Failure(f"the window is titled {name!r}")
    a11y.find("Review", "push button")
    # From here on a screen reader listens, and every chord works under it. The program has heard of
    # the listener once it tells it of a focus change.
    heard = desktop.start_screen_reader()
    def focus_heard():
        a11y.focus("Review", "push button")
        return os.path.exists(heard) and "focused" in open(heard).read()
    wait_for("the screen reader to hear the window", focus_heard)
    program.key("ctrl+alt+r")
    review = a11y.find("Review", "push button")
    wait_for("the review to open", lambda: review.description.startswith("Close the review"))

    # 2. By the accessibility bus alone: the changed file is found by its name in the sidebar and
    # opened, the hunk's changed lines are found by their text and selected, and the hunk stages them.
    def staged():
        return git(desktop, repo, "diff", "--cached", "--numstat").split()
    a11y.press_row("Modified, greeting.txt", "list item")
    a11y.press_row("old 3, removed: line 3", "list item")
    a11y.press_row("new 3, added: line 3, said warmly", "list item")
    hunk = a11y.find_row("@@ -1,6 +1,6 @@", "list item")
    wait_for("the hunk to offer the selected lines", lambda: hunk.description == "Stage lines")
    hunk.queryAction().doAction(0)
    if wait_for("the lines to be staged", staged) != ["1", "1", "greeting.txt"]:
        raise Failure(f"staged {staged()}")

    # 3. Commit the staged line with a message.
    message = "Say the third line warmly"
    a11y.press("Commit\u2026")
    a11y.find("Commit message", "text")
    program.xdo("type", "--delay", "20", message)
    program.key("ctrl+Return")
    wait_for("the commit", lambda: git(desktop, repo, "log", "-1", "--format=%s").strip() == message)
    committed = git(desktop, repo, "show", "--numstat", "--format=", "HEAD").split()
    if committed != ["1", "1", "greeting.txt"]:
        raise Failure(f"the commit holds {committed}")
    # The log, shown by the toolbar's History tab, lists it by its subject and author; pressed, its
    # detail lists the file with its counts, its header with named buttons, and the line.
    a11y.press("History", "page tab")
    a11y.press_row(f"{message}, Test User, ", "list item")
    a11y.find_row("Modified, greeting.txt, +1 \u22121", "list item")
    header = a11y.find_row("Modified, greeting.txt, +1 \u22121", "heading")
    buttons = [header.getChildAtIndex(index).name for index in range(header.childCount)]
    if buttons != ["Fold greeting.txt", "Blame", "History"]:
        raise Failure(f"the commit's file header offers {buttons}")
    a11y.find_row("new 3, added: line 3, said warmly", "list item")
    a11y.press("Changes", "page tab")

    # 4. A shell from the palette runs in the worktree.
    program.key("ctrl+alt+shift+p")
    a11y.find("Run a command", "text")
    program.xdo("type", "--delay", "20", "New Shell Session")
    program.key("Return")
    marker = os.path.join(repo, "shell-was-here.txt")
    a11y.find("Close Shell", "push button")
    # Without a window manager nothing hands the focus back to the window when the palette goes.
    program.xdo("windowfocus", "--sync", program.window)
    # The new terminal takes the focus on a later turn of the program's event loop.
    a11y.wait_for_focus("terminal")
    program.xdo("type", "--delay", "20", "pwd > shell-was-here.txt\n")
    wait_for("the shell to write its folder",
             lambda: os.path.exists(marker) and open(marker).read().strip() == os.path.realpath(repo))
    # The terminal's text holds the command after the shell's prompt, then the same prompt again.
    def prompts():
        lines = [line for line in (a11y.terminal_text() or "").splitlines() if line.strip()]
        typed = [line for line in lines if line.endswith("pwd > shell-was-here.txt")]
        if not typed:
            return False
        prompt = typed[0][:-len("pwd > shell-was-here.txt")]
        return prompt.strip() and lines[-1] == prompt
    wait_for("the shell's prompt in the terminal's text", prompts)
    # 5. A note on the next hunk goes to a new Claude Code session, pasted and not sent.
    note = "Say it only once"
    program.key("ctrl+alt+bracketright")
    program.key("ctrl+alt+m")
    a11y.find("Note", "text")
    program.xdo("type", "--delay", "20", note)
    program.key("ctrl+Return")
    a11y.find("Send note to agent", "push button")
    program.key("ctrl+alt+shift+n")
    agent = wait_for("Claude Code to start", lambda: stub_session(repo, "claude"))
    # The stub says it is ready through its hooks, as Claude Code does.
    with open(os.path.join(repo, agent + ".commands"), "a") as commands:
        commands.write("hook SessionStart\n")
    pasted = wait_for("the request in Claude Code", lambda: [entry for entry in stub_log(repo, agent)
                                                             if "paste" in entry])
    if note not in pasted[0]["paste"]:
        raise Failure(f"Claude Code was sent {pasted[0]['paste']!r}")
    # The stub reads its input before its commands: once it has done this one, every key the program
    # sent with the request has been logged.
    with open(os.path.join(repo, agent + ".commands"), "a") as commands:
        commands.write("output 0\n")
    wait_for("the stub to catch up", lambda: any(entry.get("done") == "output 0" for entry in stub_log(repo, agent)))
    keys = "".join(entry.get("keys", "") for entry in stub_log(repo, agent))
    if "\r" in keys or "\n" in keys:
        raise Failure(f"Return was pressed after the request: {keys!r}")
    if shot:
        desktop.screenshot(shot)
    running = 2

    # 6. New Branch from the palette: the name is typed at once, with no click, and Return creates it.
    branch = "e2e/from-palette"
    def new_branch_named(name):
        program.xdo("windowfocus", "--sync", program.window)
        program.key("ctrl+shift+p")
        a11y.find("Run a command", "text")
        program.xdo("type", "--delay", "20", "New Branch")
        program.key("Return")
        a11y.find("New Branch", "label")
        program.xdo("type", "--delay", "20", name)
        program.key("Return")
    new_branch_named(branch)
    wait_for("git to list the new branch",
             lambda: git(desktop, repo, "branch", "--list", branch).strip().lstrip("*+ ") == branch)
    # The sheet is modal to its window until it has closed: keys sent before then go nowhere.
    a11y.gone("New Branch", "label")

    # 6b. The same name again: git refuses it, and the alert over the sheet takes the keyboard by itself,
    # however late it is mapped; Return closes it and leaves the sheet, Escape closes that.
    new_branch_named(branch)
    a11y.find("Something went wrong", "label")
    a11y.wait_for_focus("push button", name="OK")
    program.key("Return")
    a11y.gone("Something went wrong", "label")
    a11y.find("New Branch", "label")
    a11y.wait_for_focus("text")
    program.key("Escape")
    a11y.gone("New Branch", "label")

    # 7. Quit asks while sessions run, then ends the program and everything it started.
    program.xdo("windowfocus", "--sync", program.window)
    program.key("ctrl+shift+q")
    sessions = "1 session is still running" if running == 1 else f"{running} sessions are still running"
    a11y.text_containing(sessions)
    a11y.press("Quit")
    program.wait_until_gone()
    wait_for("every process corvask started to end", lambda: not program.descendants())


def run_once(options, artefacts, color_scheme=None, shot=None):
    """One run of the steps in a fresh desktop; 0 when every step passed."""
    width, height = (int(part) for part in options.size.split("x"))
    root = tempfile.mkdtemp(prefix="corvask-e2e-")
    desktop = Desktop(root, width, height, color_scheme)
    stderr_path = os.path.join(artefacts, "e2e-corvask-stderr.txt")
    program = None
    try:
        repo = make_repository(desktop)
        program = Program(desktop, options.program, repo, stderr_path)
        steps(desktop, program, repo, shot)
        return 0
    except Failure as failure:
        desktop.screenshot(os.path.join(artefacts, "e2e-failure.png"))
        print(f"e2e: {failure}", file=sys.stderr)
        print(f"e2e: the screen and corvask's standard error are in {artefacts}", file=sys.stderr)
        return 1
    finally:
        if program:
            program.stop()
        desktop.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--size", default="1440x900")
    parser.add_argument("--screenshots", help="write window-light.png and window-dark.png here")
    parser.add_argument("--color-scheme", type=int, help="the appearance portal's answer: 1 dark, 2 light")
    parser.add_argument("--shot", help="keep the screen here before quitting")
    options = parser.parse_args()
    os.makedirs(options.artefacts, exist_ok=True)
    if options.screenshots:
        # One process per run: the accessibility bindings stay bound to the first bus they met.
        os.makedirs(options.screenshots, exist_ok=True)
        for name, scheme in (("light", 2), ("dark", 1)):
            shot = os.path.join(options.screenshots, f"window-{name}.png")
            if subprocess.run([sys.executable, __file__, "--program", options.program, "--artefacts",
                               options.artefacts, "--size", options.size, "--color-scheme", str(scheme),
                               "--shot", shot]).returncode:
                return 1
        print(f"e2e: the screenshots are in {options.screenshots}")
        return 0
    failed = run_once(options, options.artefacts, options.color_scheme, options.shot)
    if not failed:
        print("e2e: every step passed")
    return failed


if __name__ == "__main__":
    sys.exit(main())
