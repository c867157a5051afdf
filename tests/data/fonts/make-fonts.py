#!/usr/bin/env python3
"""Writes the small fonts the font tests load, next to this script.

Each is DejaVu's oblique cut cut down to printable ASCII and renamed, so a test can tell it from the
system's upright fonts in a grab, and so a test that needs a font of a known shape has it on any machine,
whatever fonts the desktop brings. Two are monospaced in ASCII but carry wider glyphs, which is what makes
fontconfig leave its spacing flag unset (as for Noto Sans Mono and the Nerd Font families):
- Fixture Mono: a dash and an arrow wider than the letters;
- FixtureMono Nerd Font: icons in the private use area at two widths, as Nerd Fonts patch them in;
- Fixture Code, regular and bold: monospaced throughout, so fontconfig flags it so. Its letters lean
  while it says it is upright, so the slant a program adds for italic leans them further, past their
  cells; its block elements are boxes short of the cell's edges, as some fonts draw them;
- Fixture Sans, regular and bold: proportional.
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


def rename(font, family, bold):
    style = "Bold" if bold else "Regular"
    postscript = family.replace(" ", "") + "-" + style
    full = family + " Bold" if bold else family
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 2, 3, 4, 6, 16, 17):
            names.removeNames(nameID=record.nameID)
    for name_id, text in ((1, family), (2, style), (3, postscript), (4, full), (6, postscript)):
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    # Upright to fontconfig and Qt; only the outlines lean.
    font["OS/2"].fsSelection = 0x20 if bold else 0x40
    font["OS/2"].usWeightClass = 700 if bold else 400
    font["head"].macStyle = 1 if bold else 0


def write(font, family, file, bold=False):
    rename(font, family, bold)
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

code = ascii_of("DejaVuSansMono-Oblique.ttf")
for codepoint in (0x2580, 0x2581, 0x2584, 0x2587, 0x2588, 0x258C, 0x2590, 0x2592, 0x2597):
    add_box(code, f"block{codepoint:04X}", codepoint, advance)
write(code, "Fixture Code", "FixtureCode.ttf")
write(ascii_of("DejaVuSansMono-BoldOblique.ttf"), "Fixture Code", "FixtureCode-Bold.ttf", bold=True)

write(ascii_of("DejaVuSans-Oblique.ttf"), "Fixture Sans", "FixtureSans.ttf")
write(ascii_of("DejaVuSans-BoldOblique.ttf"), "Fixture Sans", "FixtureSans-Bold.ttf", bold=True)
