#!/usr/bin/env python3
"""Writes the property-list fixtures of the iTerm2 and Terminal.app reader tests (run once; output committed)."""
import json
import plistlib
from plistlib import UID, FMT_BINARY, FMT_XML


def rgb(r, g, b):
    return {"Red Component": r, "Green Component": g, "Blue Component": b, "Color Space": "sRGB"}


def xml_references(value):
    """XML has no UID type: archives written as XML keep references as {"CF$UID": n}."""
    if isinstance(value, UID):
        return {"CF$UID": value.data}
    if isinstance(value, dict):
        return {k: xml_references(v) for k, v in value.items()}
    if isinstance(value, list):
        return [xml_references(v) for v in value]
    return value


def archive(root, classes, fmt=FMT_BINARY):
    """A keyed archive of one object; `root` refers to extra objects by UID from index 3 on."""
    extra = root.pop("$extra", [])
    root["$class"] = UID(2)
    objects = ["$null", root, {"$classname": classes[0], "$classes": classes}] + extra
    top = {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": UID(1)}, "$objects": objects}
    return plistlib.dumps(xml_references(top) if fmt == FMT_XML else top, fmt=fmt)


def color(space, key, text, fmt=FMT_BINARY):
    return archive({"NSColorSpace": space, key: text.encode() + b"\0"}, ["NSColor", "NSObject"], fmt)


def font(name, size):
    return archive({"NSName": UID(3), "NSSize": size, "NSfFlags": 16, "$extra": [name]}, ["NSFont", "NSObject"])


iterm = {
    "Default Bookmark Guid": "G-A",
    "New Bookmarks": [
        {"Guid": "G-A", "Name": "Main", "Normal Font": "Fira Code 13.5",
         "Background Color": rgb(0.0, 0.0, 0.0), "Foreground Color": rgb(1.0, 1, 1),
         "Ansi 1 Color": rgb(0.5, 0.25, 1.2), "Ansi 2 Color": rgb(-0.1, 0, 0),
         "Cursor Color": {"Red Component": 1, "Green Component": 0}, "Selection Color": rgb(0.2, 0.2, 0.2)},
        {"Guid": "G-B", "Name": "Split", "Use Separate Colors for Light and Dark Mode": True,
         "Background Color": rgb(1, 0, 0), "Background Color (Light)": rgb(1, 1, 1),
         "Background Color (Dark)": rgb(0, 0, 0), "Ansi 15 Color (Dark)": rgb(0, 0, 1)},
        {"Name": "No guid", "Background Color": rgb(0, 1, 0)},
        {"Guid": "G-A", "Name": "Duplicate", "Background Color": rgb(0, 0, 1)},
        {"Guid": "G-C", "Normal Font": "Monaco", "Use Separate Colors for Light and Dark Mode": True,
         "Background Color": rgb(0, 1, 0)},
    ],
}
open("iterm2.plist", "wb").write(plistlib.dumps(iterm, fmt=FMT_BINARY))
open("iterm2-xml.plist", "wb").write(plistlib.dumps(iterm, fmt=FMT_XML))

# Dynamic profiles: one in a binary property list, one in JSON.
open("dynamic-binary.plist", "wb").write(plistlib.dumps({"Profiles": [
    {"Guid": "D-1", "Name": "Child of Split", "Dynamic Profile Parent Name": "Split",
     "Background Color (Dark)": rgb(0.5, 0.5, 0.5)},
    {"Guid": "D-2", "Name": "Orphan", "Dynamic Profile Parent Name": "Nobody", "Normal Font": "Hack 10"},
]}, fmt=FMT_BINARY))
open("dynamic.json", "w").write(json.dumps({"Profiles": [
    {"Guid": "D-3", "Name": "Inherits default", "Normal Font": "Iosevka 11"},
    {"Guid": "D-4", "Dynamic Profile Parent GUID": "D-1"},
]}))

open("preset.itermcolors", "wb").write(plistlib.dumps(
    {"Ansi 0 Color": rgb(0.1, 0.2, 0.3), "Background Color": rgb(0.0, 0.5, 1.0),
     "Foreground Color": {"Red Component": 1, "Green Component": 1, "Blue Component": "x"}}, fmt=FMT_XML))
open("array.itermcolors", "wb").write(plistlib.dumps([rgb(0, 0, 0)], fmt=FMT_XML))

terminal = {
    "Default Window Settings": "Pro",
    "Window Settings": {
        "Pro": {
            "BackgroundColor": color(1, "NSRGB", "0.1 0.2 0.3"),
            "TextColor": color(3, "NSWhite", "0.5 1"),
            "CursorColor": color(2, "NSRGB", "1.2 -0.1 0.5 1"),
            "ANSIRedColor": color(5, "NSCMYK", "0 1 1 0 1"),
            "ANSIBrightWhiteColor": color(1, "NSRGB", "1 1 1", fmt=FMT_XML),
            "ANSIGreenColor": color(6, "NSRGB", "0 1 0"),
            "ANSIBlueColor": font("Menlo-Regular", 12),
            "ANSICyanColor": color(1, "NSRGB", "0 nan 1"),
            "ANSIYellowColor": color(1, "NSRGB", "0 1"),
            "ANSIMagentaColor": color(1, "NSRGB", "1 0 1")[:-20],
            "ANSIBlackColor": b"not an archive",
            "ANSIWhiteColor": "not data",
            "SelectionColor": archive({"NSColorSpace": 1, "NSRGB": UID(40)}, ["NSColor"]),
            "Font": font("SFMono-Regular", 13.0),
        },
        "Homebrew": {"Font": color(1, "NSRGB", "0 0 0"), "BackgroundColor": color(4, "NSWhite", "0")},
        "basic": {},
    },
}
open("terminal-app.plist", "wb").write(plistlib.dumps(terminal, fmt=FMT_BINARY))
open("terminal-app-mixed.plist", "wb").write(plistlib.dumps(
    {"Default Window Settings": 7, "Window Settings": {"Pro": {}, "Broken": "text"}}, fmt=FMT_XML))
