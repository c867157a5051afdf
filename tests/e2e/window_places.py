#!/usr/bin/env python3
"""A repository window keeps its size, place and maximised state across a quit and a new start.

The real corvask under a private X server with a window manager, quit with its chord and started
again with no folder, as a user's next login does. Where the window is comes from the X server
(xwininfo, and _NET_WM_STATE for maximising); a second screen, smaller than the first, has none of
the first one's place on it.
"""

import os
import sys

from window_run import Desktop, Failure, Program, e2e_main, geometry, make_repository, run, wait_for


def maximised(desktop, window):
    state = run(["xprop", "-id", window, "_NET_WM_STATE"], env=desktop.env, check=False)
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


class Session:
    """One login: a screen of a size, a window manager, and the program started and quit on it."""

    def __init__(self, options, root, size, home=None):
        self.options = options
        width, height = size
        self.desktop = Desktop(os.path.join(root, f"{width}x{height}"), width, height, home=home)
        self.program = None
        self.starts = 0
        try:
            self.desktop.start_window_manager()
        except BaseException:
            self.desktop.close()
            raise

    def start(self, repo, arguments=None):
        self.starts += 1
        stderr = os.path.join(self.options.artefacts, f"e2e-places-stderr-{self.desktop.env['DISPLAY'][1:]}-"
                                                       f"{self.starts}.txt")
        self.program = Program(self.desktop, self.options.program, repo, stderr, arguments=arguments)
        return self.program.window

    def place(self, x, y, width, height):
        """Moves and sizes the window as a user's drag would, until the program has heard of it."""
        window = self.program.window
        self.program.xdo("windowsize", "--sync", window, str(width), str(height))
        self.program.xdo("windowmove", "--sync", window, str(x), str(y))
        wait_for(f"the window at {width}x{height}",
                 lambda: geometry(self.desktop, window)[2:] == (width, height))
        return geometry(self.desktop, window)

    def quit(self):
        self.program.xdo("windowfocus", "--sync", self.program.window)
        self.program.key("ctrl+shift+q")
        self.program.wait_until_gone()
        self.program.stop()

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None:
            self.desktop.screenshot(os.path.join(self.options.artefacts, "e2e-places-failure.png"))
        if self.program:
            self.program.stop()
        self.desktop.close()


def steps(options, root):
    with Session(options, root, (1920, 1080)) as first:
        repo = make_repository(first.desktop)
        home = first.desktop.home

        # The window as the user left it, from a start with no folder: the kept windows open.
        window = first.start(repo)
        kept = first.place(101, 80, 1100, 700)
        # The quit chord comes after the move in the X server's queue, so the program has heard of it.
        first.quit()
        window = first.start(repo, arguments=[])
        wait_for(f"the window back at {kept}", lambda: geometry(first.desktop, window) == kept, limit=20)

        # Low on the right of a large screen: a place that a smaller screen does not have.
        far = first.place(1250, 600, 600, 400)
        first.quit()

    with Session(options, root, (1024, 768), home=home) as second:
        window = second.start(repo, arguments=[])
        def on_screen():
            x, y, width, height = geometry(second.desktop, window)
            return (width, height) == far[2:] and x >= 0 and y >= 0 and x + width <= 1024 and y + height <= 768
        try:
            wait_for("the window on the smaller screen", on_screen, limit=20)
        except Failure:
            raise Failure(f"the window kept at {far} came back at {geometry(second.desktop, window)} "
                          "on a 1024x768 screen")

        # Maximised, it comes back maximised.
        run(["wmctrl", "-i", "-r", window, "-b", "add,maximized_vert,maximized_horz"], env=second.desktop.env)
        wait_for("the window maximised", lambda: maximised(second.desktop, window))
        second.quit()
        window = second.start(repo, arguments=[])
        try:
            wait_for("the window maximised again", lambda: maximised(second.desktop, window), limit=20)
        except Failure:
            raise Failure(f"the maximised window came back at {geometry(second.desktop, window)}, "
                          "not maximised")


if __name__ == "__main__":
    sys.exit(e2e_main("e2e-places", steps))
