#!/usr/bin/env python3
"""Listens on the accessibility bus as a screen reader does, and writes each focus change it hears.

While a client listens for events, Qt's accessibility bridge holds every key press back, asks the bus
whether a keystroke listener takes it, and only then posts it on to the program.
"""

import sys

import pyatspi


def heard(event):
    with open(sys.argv[1], "a") as log:
        log.write(f"{event.type} {event.source.name if event.source else ''}\n")


pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
# Hears every key before the program does, and leaves it to the program, as Orca does.
pyatspi.Registry.registerKeystrokeListener(
    lambda event: False, mask=pyatspi.allModifiers(),
    kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT), synchronous=True, preemptive=True)
print("ready", flush=True)
pyatspi.Registry.start()
