/*
 * Builds the fonts that views draw with, from two sources. The named styles and sized() start from
 * the application's font at the time of the call, while the code fonts start from a family chosen
 * once and kept. Sizes are set in pixels, not points. The application object must exist before the
 * first call.
 */
#include "app/ui/font.h"

#include "app/ui/fixed_pitch.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <cmath>

namespace corvask::Font {

QString fixedFamily() {
    static const QString family = [] {
        const QFont desktop = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The desktop's choice is measured rather than believed, because code drawn on a grid of
        // equal cells needs equal advances.
        return drawsFixedPitch(desktop) ? desktop.family() : QStringLiteral("monospace");
    }();
    return family;
}

QFont monospaced(int pixels) {
    QFont font(fixedFamily());
    font.setPixelSize(pixels);
    // Steers Qt to another monospaced font if the family itself can't be found.
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont code() {
    return monospaced(12);
}

QFont codeSmall() {
    return monospaced(11);
}

double codeCharacterWidth() {
    static const double width = std::ceil(QFontMetricsF(code()).horizontalAdvance(QStringLiteral("M")));
    return width;
}

QFont style(TextStyle style) {
    struct Size {
        int pixels;
        QFont::Weight weight;
    };
    // In the order of TextStyle.
    static constexpr Size sizes[] = {{13, QFont::Normal},  {12, QFont::Normal},   {11, QFont::Normal},
                                     {10, QFont::Normal},  {13, QFont::DemiBold}, {15, QFont::Normal},
                                     {11, QFont::DemiBold}};
    QFont font = QGuiApplication::font();
    // The enum's value is the row's index, so a new style needs its row at the same position:
    // headline, the fifth, reads 13 and DemiBold.
    font.setPixelSize(sizes[int(style)].pixels);
    font.setWeight(sizes[int(style)].weight);
    return font;
}

QFont sized(int pixels, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

void warmUp() {
    // The measurements are thrown away; asking for them is what makes Qt load each font. A new
    // TextStyle has to be added to this list by hand.
    for (const TextStyle each : {TextStyle::body, TextStyle::callout, TextStyle::caption, TextStyle::caption2,
                                 TextStyle::headline, TextStyle::title3, TextStyle::sectionTitle})
        QFontMetricsF(style(each)).height();
    // This also fills the cached width, and through code() the cached family.
    codeCharacterWidth();
    QFontMetricsF(codeSmall()).height();
}

} // namespace corvask::Font
