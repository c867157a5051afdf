/*
 * Turns colour tokens into concrete colours through one table that holds a light and a dark value
 * for each token. A lookup for a widget first settles the appearance, forced or the application's,
 * and then reads the matching value. The palettes given to Qt's own widgets come from the same
 * table, so both kinds of drawing agree. Forcing an appearance writes a property on a widget,
 * which later lookups find by walking up its parents.
 */
#include "app/ui/tokens.h"

#include "app/platform/appearance.h"

#include <QWidget>

#include <array>

namespace corvask::Tokens {

namespace {

struct Rgba {
    int red, green, blue;
    // A table row that gives only three numbers is opaque.
    double alpha = 1.0;
};

// The token field is read only to list the tokens; entry() finds a row by its position and does
// not compare this field.
struct Entry {
    Color token;
    const char* name;
    Rgba light;
    Rgba dark;
};

// sRGB byte values; alpha as a fraction.
constexpr std::array<Entry, 36> table{{
    {Color::canvas, "canvas", {245, 245, 246}, {20, 20, 21}},
    {Color::raised, "raised", {255, 255, 255}, {25, 25, 27}},
    {Color::chip, "chip", {238, 238, 240}, {35, 35, 37}},
    {Color::well, "well", {250, 250, 250}, {15, 15, 16}},
    {Color::ink, "ink", {23, 23, 23}, {237, 237, 237}},
    {Color::inkSecondary, "inkSecondary", {82, 82, 82}, {161, 161, 166}},
    {Color::inkTertiary, "inkTertiary", {115, 115, 115}, {133, 133, 139}},
    {Color::hairline, "hairline", {23, 23, 23, 0.08}, {237, 237, 237, 0.08}},
    {Color::border, "border", {23, 23, 23, 0.16}, {237, 237, 237, 0.16}},
    {Color::hoverFill, "hoverFill", {23, 23, 23, 0.04}, {237, 237, 237, 0.06}},
    {Color::selectionFill, "selectionFill", {63, 111, 174, 0.14}, {159, 191, 232, 0.16}},
    {Color::inverseFill, "inverseFill", {23, 23, 23}, {237, 237, 237}},
    {Color::inverseInk, "inverseInk", {255, 255, 255}, {20, 20, 21}},
    {Color::warning, "warning", {180, 83, 30}, {240, 165, 110}},
    {Color::warningFill, "warningFill", {224, 119, 58, 0.14}, {240, 165, 110, 0.14}},
    {Color::note, "note", {232, 176, 75}, {232, 176, 75}},
    {Color::onNote, "onNote", {29, 20, 5}, {29, 20, 5}},
    {Color::noteText, "noteText", {143, 92, 8}, {232, 176, 75}},
    {Color::pickedLineFill, "pickedLineFill", {232, 176, 75, 0.20}, {232, 176, 75, 0.14}},
    {Color::noteFill, "noteFill", {232, 176, 75, 0.10}, {232, 176, 75, 0.07}},
    {Color::addedLineFill, "addedLineFill", {40, 160, 90, 0.10}, {86, 196, 150, 0.11}},
    {Color::positive, "positive", {23, 112, 63}, {134, 214, 178}},
    {Color::addedWordFill, "addedWordFill", {40, 160, 90, 0.26}, {86, 196, 150, 0.30}},
    {Color::removedWordFill, "removedWordFill", {214, 72, 60, 0.22}, {236, 120, 120, 0.30}},
    {Color::removedLineFill, "removedLineFill", {214, 72, 60, 0.09}, {236, 120, 120, 0.11}},
    {Color::negative, "negative", {173, 53, 41}, {240, 163, 160}},
    {Color::working, "working", {47, 109, 181}, {127, 178, 236}},
    {Color::unknownState, "unknownState", {115, 115, 115}, {133, 133, 139}},
    {Color::accent, "accent", {63, 111, 174}, {159, 191, 232}},
    {Color::findMatchFill, "findMatchFill", {232, 176, 75, 0.45}, {232, 176, 75, 0.40}},
    {Color::syntaxKeyword, "syntaxKeyword", {138, 63, 176}, {201, 162, 240}},
    {Color::syntaxString, "syntaxString", {154, 79, 18}, {233, 178, 122}},
    {Color::syntaxNumber, "syntaxNumber", {28, 110, 140}, {124, 199, 224}},
    {Color::syntaxType, "syntaxType", {46, 95, 168}, {143, 184, 240}},
    {Color::syntaxFunction, "syntaxFunction", {15, 118, 110}, {111, 207, 192}},
    {Color::syntaxProperty, "syntaxProperty", {5, 80, 174}, {121, 192, 255}},
}};

// The token's number is the row's index, so the table must keep the enum's order: Color::canvas is
// 0 and reads the first row, Color::ink is 4 and reads the fifth. A new token needs its row at the
// same place and a larger array size.
const Entry& entry(Color token) {
    return table[size_t(token)];
}

// The bytes are scaled to the range 0 to 1, so 245 becomes about 0.961; alpha is a fraction
// already and passes through.
QColor make(const Rgba& value) {
    return QColor::fromRgbF(float(value.red / 255.0), float(value.green / 255.0), float(value.blue / 255.0),
                            float(value.alpha));
}

// The property's name is shared by forceAppearance, which writes it, and isDark, which reads it.
const char* const appearanceProperty = "corvaskAppearance";

// Until some widget is forced, no parent walk can find a forced appearance; colours are asked for
// on every paint, so they skip the walk (set on the GUI thread only).
bool anyForced = false;

} // namespace

const QList<Color>& allColors() {
    // Built on the first call and kept, so the reference handed out stays valid between calls.
    static const QList<Color> all = [] {
        QList<Color> tokens;
        for (const Entry& each : table)
            tokens << each.token;
        return tokens;
    }();
    return all;
}

QString name(Color token) {
    return QString::fromLatin1(entry(token).name);
}

QColor color(Color token, bool dark) {
    const Entry& found = entry(token);
    return make(dark ? found.dark : found.light);
}

QColor color(Color token, const QWidget* widget) {
    return color(token, isDark(widget));
}

QColor opaqueOver(Color token, Color under, bool dark) {
    const QColor over = color(token, dark);
    const QColor below = color(under, dark);
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + below.redF() * (1 - a)),
                            float(over.greenF() * a + below.greenF() * (1 - a)),
                            float(over.blueF() * a + below.blueF() * (1 - a)));
}

bool isDark(const QWidget* widget) {
    if (!anyForced) return Appearance::shared().isDark();
    // The walk starts at the widget itself and the nearest mark wins, so a light part can sit
    // inside a dark one. A null widget skips the loop.
    for (const QWidget* each = widget; each; each = each->parentWidget()) {
        const QVariant forced = each->property(appearanceProperty);
        if (forced.isValid()) return forced.toString() == QLatin1String("dark");
    }
    return Appearance::shared().isDark();
}

void forceAppearance(QWidget* widget, bool dark) {
    // Nothing here sets this back to false, so from the first forced widget on, isDark walks the
    // parents.
    anyForced = true;
    // The property goes in before the palette: setPalette sends change events at once, and code
    // that reads a token while handling them must already find the forced appearance.
    widget->setProperty(appearanceProperty, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    widget->setPalette(palette(dark));
    widget->update();
}

QPalette palette(bool dark) {
    auto token = [dark](Color which) { return color(which, dark); };
    // Mixed over the canvas, for the roles where Qt's styles want an opaque colour.
    auto opaque = [dark](Color which) { return opaqueOver(which, Color::canvas, dark); };
    QPalette result;
    result.setColor(QPalette::Window, token(Color::canvas));
    result.setColor(QPalette::WindowText, token(Color::ink));
    result.setColor(QPalette::Base, token(Color::raised));
    result.setColor(QPalette::AlternateBase, token(Color::well));
    result.setColor(QPalette::Text, token(Color::ink));
    result.setColor(QPalette::PlaceholderText, token(Color::inkTertiary));
    result.setColor(QPalette::Button, token(Color::chip));
    result.setColor(QPalette::ButtonText, token(Color::ink));
    result.setColor(QPalette::BrightText, token(Color::inverseInk));
    result.setColor(QPalette::Highlight, token(Color::accent));
    result.setColor(QPalette::HighlightedText, token(Color::inverseInk));
    result.setColor(QPalette::ToolTipBase, token(Color::chip));
    result.setColor(QPalette::ToolTipText, token(Color::ink));
    result.setColor(QPalette::Link, token(Color::accent));
    result.setColor(QPalette::LinkVisited, token(Color::accent));
    result.setColor(QPalette::Light, token(Color::raised));
    result.setColor(QPalette::Midlight, token(Color::chip));
    result.setColor(QPalette::Mid, opaque(Color::border));
    result.setColor(QPalette::Dark, token(Color::inkTertiary));
    // In the dark appearance inkSecondary is a light grey, which would make a shadow brighter than
    // its surface, so black takes its place.
    result.setColor(QPalette::Shadow, dark ? QColor(0, 0, 0) : token(Color::inkSecondary));
    // The calls above set a role for all groups, Disabled included, so these exceptions have to
    // come after them.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        result.setColor(QPalette::Disabled, role, token(Color::inkTertiary));
    result.setColor(QPalette::Disabled, QPalette::Highlight, opaque(Color::border));
    return result;
}

void installApplicationPalette() {
    Appearance& appearance = Appearance::shared();
    // Later calls only set the palette again; the flag keeps a second connection from being made,
    // which would do the work twice on each change.
    static bool installed = false;
    appearance.setApplicationPalette(palette(appearance.isDark()));
    if (installed) return;
    installed = true;
    QObject::connect(&appearance, &Appearance::changed, &appearance,
                     [&appearance] { appearance.setApplicationPalette(palette(appearance.isDark())); });
}

} // namespace corvask::Tokens
