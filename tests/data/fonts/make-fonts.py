#!/usr/bin/env python3
"""Writes the small fonts the font tests load, next to this script.

Each is DejaVu's oblique cut cut down to printable ASCII and renamed, so a test can tell it from the
system's upright fonts in a grab. Two are monospaced in ASCII but carry wider glyphs, which is what makes
fontconfig leave its spacing flag unset (as for Noto Sans Mono and the Nerd Font families):
- Fixture Mono: a dash and an arrow wider than the letters;
- FixtureMono Nerd Font: icons in the private use area at two widths, as Nerd Fonts patch them in;
- Fixture Sans: proportional.
Needs python3-fonttools and fonts-dejavu-extra; run it again only to change the fonts.
"""
import pathlib

from fontTools import subset
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

DEJAVU = pathlib.Path("/usr/share/fonts/truetype/dejavu")
HERE = pathlib.Path(__file__).resolve().parent


def ascii_of(source):
    font = TTFont(DEJAVU / source)
    options = subset.Options()
    options.hinting = False
    options.layout_features = []
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(0x20, 0x7F))
    subsetter.subset(font)
    return font


def add_box(font, name, codepoint, width):
    """A filled box as wide as `width` less a margin, mapped to `codepoint`."""
    pen = TTGlyphPen(None)
    margin = 100
    pen.moveTo((margin, 0))
    pen.lineTo((margin, 1400))
    pen.lineTo((width - margin, 1400))
    pen.lineTo((width - margin, 0))
    pen.closePath()
    font.setGlyphOrder(font.getGlyphOrder() + [name])
    font["glyf"][name] = pen.glyph()
    font["hmtx"][name] = (width, margin)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[codepoint] = name


def rename(font, family):
    postscript = family.replace(" ", "") + "-Regular"
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 2, 3, 4, 6, 16, 17):
            names.removeNames(nameID=record.nameID)
    for name_id, text in ((1, family), (2, "Regular"), (3, postscript), (4, family), (6, postscript)):
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    # Upright and regular to fontconfig and Qt; only the outlines lean.
    font["OS/2"].fsSelection = 0x40
    font["head"].macStyle = 0


def write(font, family, file):
    rename(font, family)
    font.save(HERE / file)


mono = ascii_of("DejaVuSansMono-Oblique.ttf")
advance = mono["hmtx"]["a"][0]
add_box(mono, "emdash", 0x2014, advance * 3 // 2)
add_box(mono, "arrowright", 0x2192, advance * 5 // 4)
write(mono, "Fixture Mono", "FixtureMono.ttf")

nerd = ascii_of("DejaVuSansMono-Oblique.ttf")
add_box(nerd, "branch", 0xE0A0, advance * 2)
add_box(nerd, "folder", 0xF07B, advance * 8 // 5)
write(nerd, "FixtureMono Nerd Font", "FixtureMonoNerdFont.ttf")

write(ascii_of("DejaVuSans-Oblique.ttf"), "Fixture Sans", "FixtureSans.ttf")
