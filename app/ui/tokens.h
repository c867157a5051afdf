#pragma once

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

class QWidget;

namespace corvask {

// The named colours every view draws with. Each has a light and a dark value, picked when the
// colour is asked for (at paint time), except note and onNote, which are the same in both.
enum class Color {
    canvas,
    raised,
    chip,
    well,
    ink,
    inkSecondary,
    inkTertiary,
    hairline,
    border,
    hoverFill,
    selectionFill,
    inverseFill,
    inverseInk,
    warning,
    warningFill,
    note,
    onNote,
    noteText,
    pickedLineFill,
    noteFill,
    addedLineFill,
    positive,
    addedWordFill,
    removedWordFill,
    removedLineFill,
    negative,
    working,
    unknownState,
    accent,
    findMatchFill,
    syntaxKeyword,
    syntaxString,
    syntaxNumber,
    syntaxType,
    syntaxFunction,
    syntaxProperty,
};

namespace Tokens {

// Every colour token, in declaration order.
const QList<Color>& allColors();
// The token's name as views and tests know it ("canvas", "inkSecondary", ...).
QString name(Color token);

// The token's value for the appearance the widget is drawn in (see isDark); with no widget, the
// application's appearance.
QColor color(Color token, const QWidget* widget = nullptr);
QColor color(Color token, bool dark);
// The token laid over an opaque one, as one opaque colour: the same pixels, filled without blending.
QColor opaqueOver(Color token, Color under, bool dark);

// Whether a widget is drawn dark: the nearest forced appearance on it or its parents, else the
// application's (Appearance).
bool isDark(const QWidget* widget);
// Forces a widget and everything inside it to draw light or dark, whatever the desktop says, and
// gives Qt's own widgets inside it the matching palette.
void forceAppearance(QWidget* widget, bool dark);

// A palette for Qt's own widgets, made from the tokens.
QPalette palette(bool dark);
// Sets the application palette from the tokens now and again whenever the appearance changes;
// every widget repaints, and views that read tokens at paint time follow.
void installApplicationPalette();

} // namespace Tokens

} // namespace corvask
