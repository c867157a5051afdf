#!/usr/bin/env python3
"""The keys a user presses in the real window do what they say, under a window manager.

Return and Space press the diff's folded-file notices, the Menu key opens the line's menu on the line,
the Settings chord works with a terminal focused, and the Close chord closes the Settings, Keyboard
Shortcuts and welcome windows. Keys go through xdotool; rows and menus are found, and placed, over
AT-SPI; windows by their names on the X server.
"""

import os
import sys

from window_run import (Accessibility, Desktop, Failure, Program, e2e_main, geometry, git, make_repository, run,
                        wait_for)


def shown_windows(desktop, name):
    return run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"], env=desktop.env,
               check=False).split()


def program_windows(desktop, program):
    """The windows of the program that show, menus among them."""
    return run(["xdotool", "search", "--onlyvisible", "--pid", str(program.process.pid)], env=desktop.env,
               check=False).split()


def make_changes(desktop):
    """The greetings repository with a second long file changed, the read-me changed by a line, and
    files over eight changed lines folded away."""
    repo = make_repository(desktop)
    with open(os.path.join(repo, "farewell.txt"), "w") as file:
        file.write("".join(f"bye {n}\n" for n in range(1, 31)))
    git(desktop, repo, "add", "farewell.txt")
    git(desktop, repo, "commit", "-qm", "Say goodbye")
    lines = [f"bye {n}\n" for n in range(1, 31)]
    lines[2] = "bye 3, said softly\n"
    lines[24] = "bye 25, said twice\n"
    with open(os.path.join(repo, "farewell.txt"), "w") as file:
        file.write("".join(lines))
    with open(os.path.join(repo, "README.md"), "w") as file:
        file.write("# Greetings, all\n")
    with open(os.path.join(desktop.env["XDG_CONFIG_HOME"], "corvask", "corvask.conf"), "a") as settings:
        settings.write("collapseLines=8\n")
    return repo


def extents(node, a11y):
    box = node.queryComponent().getExtents(a11y.pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def rows_named(a11y, start):
    """Every row of corvask's on the bus whose name starts with `start`."""
    found = []
    def walk(node):
        try:
            if (node.name or "").startswith(start):
                found.append(node)
            for index in range(node.childCount):
                walk(node.getChildAtIndex(index))
        except Exception:  # a row went while we looked
            pass
    for app in a11y.pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "corvask":
            walk(app)
    return found


def press_keys(desktop, program):
    a11y = Accessibility(desktop)
    program.key("ctrl+alt+r")
    review = a11y.find("Review", "push button")
    wait_for("the review to open", lambda: review.description.startswith("Close the review"))

    # Return on one folded file's notice, Space on the other's, each loads its diff.
    notices = "Large diff ("
    wait_for("two folded files", lambda: len(rows_named(a11y, notices)) == 2)
    for key, left in (("Return", 1), ("space", 0)):
        def focused():
            try:
                rows_named(a11y, notices)[0].queryComponent().grabFocus()
                return True
            except Exception:
                return False
        wait_for("the keyboard on a notice", focused)
        program.key(key)
        try:
            wait_for(f"{key} to load the file", lambda: len(rows_named(a11y, notices)) == left, limit=20)
        except Failure:
            raise Failure(f"{key} on a focused large-diff notice did not load its diff")
    for line in ("new 3, added: line 3, said warmly", "new 3, added: bye 3, said softly"):
        a11y.find_row(line, "list item")

    # The Menu key opens the line's menu beside the line, not in the middle of the diff. A menu is
    # not on the accessibility bus until it is spoken of; it is a window of its own on the X server.
    row = a11y.find_row("new 1, added: # Greetings, all", "list item")
    row.queryComponent().grabFocus()
    a11y.wait_for_focus("list item")
    before = set(program_windows(desktop, program))
    program.key("Menu")
    menu = wait_for("the line's menu", lambda: set(program_windows(desktop, program)) - before)
    _, menu_y, _, menu_height = geometry(desktop, menu.pop())
    _, row_y, _, row_height = extents(row, a11y)
    middle = row_y + row_height // 2
    if not menu_y - row_height <= middle <= menu_y + menu_height + row_height:
        raise Failure(f"the line's menu opened at y={menu_y}..{menu_y + menu_height}, its line is at "
                      f"y={row_y}..{row_y + row_height}")
    program.key("Escape")
    wait_for("the menu to close", lambda: not set(program_windows(desktop, program)) - before)

    # With a terminal focused, the Settings chord opens Settings, and the Close chord closes it.
    program.key("ctrl+alt+shift+p")
    a11y.find("Run a command", "text")
    program.xdo("type", "--delay", "20", "New Shell Session")
    program.key("Return")
    a11y.find("Close Shell", "push button")
    program.xdo("windowfocus", "--sync", program.window)
    a11y.wait_for_focus("terminal")
    program.key("ctrl+shift+comma")
    try:
        settings = wait_for("the Settings window", lambda: shown_windows(desktop, "Settings"), limit=20)[0]
    except Failure:
        raise Failure("Ctrl+Shift+, in a focused terminal did not open Settings")

    # The Close chord closes each window that is not a repository's.
    def close_with_the_chord(window, name):
        program.xdo("windowactivate", "--sync", window)
        program.key("ctrl+shift+w")
        try:
            wait_for(f"the {name} window to close", lambda: not shown_windows(desktop, name), limit=20)
        except Failure:
            raise Failure(f"Ctrl+Shift+W did not close the {name} window")
    close_with_the_chord(settings, "Settings")

    program.xdo("windowactivate", "--sync", program.window)
    program.key("ctrl+alt+shift+p")
    a11y.find("Run a command", "text")
    program.xdo("type", "--delay", "20", "Keyboard Shortcuts")
    program.key("Return")
    shortcuts = wait_for("the Keyboard Shortcuts window", lambda: shown_windows(desktop, "Keyboard Shortcuts"))
    close_with_the_chord(shortcuts[0], "Keyboard Shortcuts")

    program.xdo("windowactivate", "--sync", program.window)
    program.key("ctrl+alt+shift+1")
    welcome = wait_for("the welcome window", lambda: shown_windows(desktop, "Welcome to corvask"))
    close_with_the_chord(welcome[0], "Welcome to corvask")
    if program.process.poll() is not None or not shown_windows(desktop, program.title):
        raise Failure("closing the welcome window took the repository window with it")

    # Quit, with the shell stopped.
    program.xdo("windowactivate", "--sync", program.window)
    program.key("ctrl+shift+q")
    a11y.text_containing("1 session is still running")
    a11y.press("Quit")
    program.wait_until_gone()
    wait_for("every process corvask started to end", lambda: not program.descendants())


def steps(options, root):
    desktop = Desktop(root, 1440, 900)
    program = None
    try:
        desktop.start_window_manager()
        repo = make_changes(desktop)
        program = Program(desktop, options.program, repo, os.path.join(options.artefacts, "e2e-keys-stderr.txt"))
        press_keys(desktop, program)
    except Failure:
        desktop.screenshot(os.path.join(options.artefacts, "e2e-keys-failure.png"))
        raise
    finally:
        if program:
            program.stop()
        desktop.close()


if __name__ == "__main__":
    sys.exit(e2e_main("e2e-keys", steps))
