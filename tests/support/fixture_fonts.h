#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QString>

#include <set>

namespace corvask::testing {

// The fonts of tests/data/fonts, the same on every machine. Three leave fontconfig's spacing flag unset:
// monospaced in ASCII with a wider dash and arrow, the same with wide icons in the private use area (as
// Nerd Fonts patch them), and a proportional one (with a bold face). Their outlines lean, so a grab tells
// them from the system's fonts.
inline const QString fixtureMono = QStringLiteral("Fixture Mono");
inline const QString fixtureNerd = QStringLiteral("FixtureMono Nerd Font");
inline const QString fixtureSans = QStringLiteral("Fixture Sans");
// Monospaced throughout (regular and bold), flagged so. It claims to be upright, so an italic of it is
// slanted on top of its leaning letters and reaches past their cells; its block elements are boxes
// short of the cell's edges, which a painter that leaves blocks to the font shows as seams.
inline const QString fixtureCode = QStringLiteral("Fixture Code");

// Adds them to this process's fonts (header-only: the support library does not link Qt's GUI module);
// false when one does not load.
inline bool loadFixtureFonts() {
    for (const char* file : {"FixtureMono.ttf", "FixtureMonoNerdFont.ttf", "FixtureSans.ttf",
                             "FixtureSans-Bold.ttf", "FixtureCode.ttf", "FixtureCode-Bold.ttf"})
        if (QFontDatabase::addApplicationFont(QStringLiteral(CORVASK_TEST_DATA "/fonts/") +
                                              QLatin1String(file)) < 0)
            return false;
    return true;
}

// The distinct advances of the printable ASCII characters drawn in `font`: one for a monospaced font.
inline std::set<qreal> asciiAdvances(const QFont& font) {
    const QFontMetricsF metrics(font);
    std::set<qreal> advances;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        advances.insert(metrics.horizontalAdvance(QChar(c)));
    return advances;
}

} // namespace corvask::testing
