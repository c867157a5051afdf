/*
 * Checks the look shared by the widgets: colour tokens in light and dark, fonts, and symbols drawn
 * in a tint. The tests switch between light and dark in two ways, by the application palette,
 * which plays the desktop's setting, and by forcing an appearance on a widget, which holds for its
 * subtree. Most results are read back from pixels, of pixmaps or of grabbed widgets. The last test
 * paints everything on one sheet and saves it as a picture in each appearance.
 */
#include "app/platform/appearance.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "support/fixture_fonts.h"
#include "support/widgets_test_main.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QSet>
#include <QToolButton>

#include <cmath>

using namespace corvask;

namespace {

// Text for a colour, such as "23,23,23 0.08". Alpha is rounded to two decimals because QColor
// stores it as an integer, so a fraction like 0.08 does not come back exactly.
QString rgba(const QColor& color) {
    return QStringLiteral("%1,%2,%3 %4")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 2));
}

// Light and dark differ here by the window colour alone, 240 against 30. The palette belongs to
// the whole application and outlives a test, so the tests that turn it dark turn it light again at
// their end.
void setSystemPalette(bool dark) {
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
    QGuiApplication::setPalette(palette);
}

// Counts the pixels more than half opaque, so the faint side of a blended edge is left out. Each
// comparison adds 0 or 1.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

// Every token, text style and symbol on one sheet, to look at.
class TokenSheet : public QWidget {
  public:
    // The size bounds what fits: the symbols start at y 447 in rows of 34, so 14 rows of five, 70
    // symbols, find room; a 15th row would start at 923, below the sheet.
    TokenSheet() { resize(1240, 920); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Tokens::color(Color::canvas, this));
        const int margin = 20;

        // Colours: four columns of swatches on a raised card.
        const QRect card(margin, margin, width() - 2 * margin, 340);
        painter.setPen(Tokens::color(Color::border, this));
        painter.setBrush(Tokens::color(Color::raised, this));
        painter.drawRoundedRect(card, 8, 8);
        const QList<Color>& colors = Tokens::allColors();
        for (int i = 0; i < colors.size(); ++i) {
            // Nine to a column puts 36 tokens in four columns. A 37th would start a fifth at x 36
            // + 4 * 300 = 1236, where only 4 pixels of the sheet are left.
            const int column = i / 9;
            const int row = i % 9;
            const QRect swatch(card.left() + 16 + column * 300, card.top() + 14 + row * 35, 28, 26);
            painter.setPen(Tokens::color(Color::hairline, this));
            painter.setBrush(Tokens::color(colors[i], this));
            painter.drawRoundedRect(swatch, 5, 5);
            painter.setPen(Tokens::color(Color::ink, this));
            painter.setFont(Font::style(TextStyle::callout));
            painter.drawText(swatch.right() + 10, swatch.top() + 12, Tokens::name(colors[i]));
            painter.setPen(Tokens::color(Color::inkTertiary, this));
            painter.setFont(Font::codeSmall());
            painter.drawText(swatch.right() + 10, swatch.top() + 25, rgba(Tokens::color(colors[i], this)));
        }

        // Text styles and code fonts.
        int y = card.bottom() + 34;
        const QList<std::pair<TextStyle, QString>> styles{
            {TextStyle::title3, QStringLiteral("Title 3 — 15 px")},
            {TextStyle::headline, QStringLiteral("Headline — 13 px semibold")},
            {TextStyle::body, QStringLiteral("Body — 13 px")},
            {TextStyle::callout, QStringLiteral("Callout — 12 px")},
            {TextStyle::caption, QStringLiteral("Caption — 11 px")},
            {TextStyle::caption2, QStringLiteral("Caption 2 — 10 px")}};
        int x = margin;
        for (const auto& [style, text] : styles) {
            painter.setFont(Font::style(style));
            painter.setPen(Tokens::color(Color::ink, this));
            painter.drawText(x, y, text);
            x += 205;
        }
        y += 28;
        painter.setFont(Font::code());
        painter.setPen(Tokens::color(Color::syntaxKeyword, this));
        painter.drawText(margin, y, QStringLiteral("func"));
        painter.setPen(Tokens::color(Color::syntaxFunction, this));
        // Places are counted in character cells: "func" and a space fill five, the next piece runs
        // from cell 5 to 25, and the string starts at 28. The cell width is a whole number, so the
        // cast to int loses nothing.
        painter.drawText(margin + 5 * int(Font::codeCharacterWidth()), y,
                         QStringLiteral("greet(name: String) {"));
        painter.setPen(Tokens::color(Color::syntaxString, this));
        painter.drawText(margin + 28 * int(Font::codeCharacterWidth()), y,
                         QStringLiteral("\"Hello\" // code 12 px"));
        painter.setFont(Font::codeSmall());
        painter.setPen(Tokens::color(Color::inkTertiary, this));
        painter.drawText(
            margin + 640, y,
            QStringLiteral("a1b2c3d  codeSmall 11 px, M = %1 px").arg(Font::codeCharacterWidth()));

        // Symbols: a grid of every name, in ink, with a few in the colours views give them.
        y += 26;
        const QStringList names = Symbols::names();
        const int columns = 5;
        for (int i = 0; i < names.size(); ++i) {
            const int cx = margin + (i % columns) * 240;
            const int cy = y + (i / columns) * 34;
            Color tint = Color::ink;
            // The prefixes exclude one another, so the order of these tests does not matter. A
            // prefix takes in the variants too: "xmark.circle.fill" is tinted like "xmark".
            if (names[i].startsWith(QLatin1String("exclamationmark"))) tint = Color::warning;
            if (names[i].startsWith(QLatin1String("checkmark"))) tint = Color::positive;
            if (names[i].startsWith(QLatin1String("xmark"))) tint = Color::negative;
            if (names[i] == QLatin1String("sparkle")) tint = Color::note;
            Symbols::paint(&painter, QRectF(cx, cy, 18, 18), names[i], Tokens::color(tint, this));
            painter.setPen(Tokens::color(Color::inkSecondary, this));
            painter.setFont(Font::style(TextStyle::caption));
            painter.drawText(cx + 26, cy + 13, names[i]);
        }
    }
};

} // namespace

class TokensTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Starts from light whatever the desktop running the tests is set to.
    void initTestCase() { setSystemPalette(false); }

    void thirtySixNamedTokens() {
        QCOMPARE(Tokens::allColors().size(), 36);
        // A set drops duplicates, so two tokens with the same name would leave 35 here while the
        // list still held 36.
        QSet<QString> names;
        for (const Color token : Tokens::allColors())
            names.insert(Tokens::name(token));
        QCOMPARE(names.size(), 36);
        QCOMPARE(Tokens::name(Color::syntaxProperty), QStringLiteral("syntaxProperty"));
    }

    void lightAndDarkValues_data() {
        QTest::addColumn<int>("token");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::newRow("canvas") << int(Color::canvas) << "245,245,246 1.00"
                                << "20,20,21 1.00";
        QTest::newRow("hairline") << int(Color::hairline) << "23,23,23 0.08"
                                  << "237,237,237 0.08";
        QTest::newRow("hoverFill") << int(Color::hoverFill) << "23,23,23 0.04"
                                   << "237,237,237 0.06";
        QTest::newRow("selectionFill") << int(Color::selectionFill) << "63,111,174 0.14"
                                       << "159,191,232 0.16";
        QTest::newRow("warningFill") << int(Color::warningFill) << "224,119,58 0.14"
                                     << "240,165,110 0.14";
        // The rows called fixed expect the same value in both appearances. noteText below differs
        // from note in light only, where it is darker; in dark it is the same 232,176,75.
        QTest::newRow("note fixed") << int(Color::note) << "232,176,75 1.00"
                                    << "232,176,75 1.00";
        QTest::newRow("onNote fixed") << int(Color::onNote) << "29,20,5 1.00"
                                      << "29,20,5 1.00";
        QTest::newRow("noteText") << int(Color::noteText) << "143,92,8 1.00"
                                  << "232,176,75 1.00";
        QTest::newRow("pickedLineFill") << int(Color::pickedLineFill) << "232,176,75 0.20"
                                        << "232,176,75 0.14";
        QTest::newRow("removedWordFill") << int(Color::removedWordFill) << "214,72,60 0.22"
                                         << "236,120,120 0.30";
        QTest::newRow("findMatchFill") << int(Color::findMatchFill) << "232,176,75 0.45"
                                       << "232,176,75 0.40";
        QTest::newRow("syntaxProperty") << int(Color::syntaxProperty) << "5,80,174 1.00"
                                        << "121,192,255 1.00";
    }
    void lightAndDarkValues() {
        QFETCH(int, token);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        // The overload taking a bool names the appearance outright, so neither the palette nor a
        // widget has a say in these values.
        QCOMPARE(rgba(Tokens::color(Color(token), false)), light);
        QCOMPARE(rgba(Tokens::color(Color(token), true)), dark);
    }

    // The nearest widget with a forced appearance decides, the widget itself included. inside gets
    // dark from its parent, lightAgain overrides that for itself, and window and plain have
    // nothing forced above them, so they follow the palette.
    void aForcedAppearanceHoldsForTheSubtree() {
        setSystemPalette(false);
        QWidget window;
        auto* dark = new QWidget(&window);
        auto* inside = new QWidget(dark);
        auto* lightAgain = new QWidget(inside);
        auto* plain = new QWidget(&window);
        Tokens::forceAppearance(dark, true);
        Tokens::forceAppearance(lightAgain, false);
        QVERIFY(!Tokens::isDark(&window));
        QVERIFY(!Tokens::isDark(plain));
        QVERIFY(Tokens::isDark(inside));
        QVERIFY(!Tokens::isDark(lightAgain));
        QCOMPARE(Tokens::color(Color::ink, inside), Tokens::color(Color::ink, true));
        // Forcing reaches the Qt palette as well, so what Qt paints by itself in the subtree gets
        // the token colours too.
        QCOMPARE(inside->palette().color(QPalette::Window), Tokens::color(Color::canvas, true));
        // The rest follows the desktop, read at paint time.
        setSystemPalette(true);
        QVERIFY(Tokens::isDark(plain));
        QVERIFY(!Tokens::isDark(lightAgain));
        setSystemPalette(false);
    }

    void theApplicationPaletteFollowsTheAppearance() {
        setSystemPalette(false);
        // From here on a palette set by setSystemPalette() serves only as the signal to switch:
        // what is read back is the token's canvas, not the 30 or 240 just set. The exchange must
        // be done by the time setPalette() returns, as no event loop runs before the checks.
        // Nothing in this test undoes the installation, so the tests after it run with it in
        // place.
        Tokens::installApplicationPalette();
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), Tokens::color(Color::canvas, false));
        QCOMPARE(QGuiApplication::palette().color(QPalette::Highlight), Tokens::color(Color::accent, false));
        QVERIFY(!Appearance::shared().isDark());
        setSystemPalette(true);
        QVERIFY(Appearance::shared().isDark());
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), Tokens::color(Color::canvas, true));
        setSystemPalette(false);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), Tokens::color(Color::canvas, false));
    }

    void codeFontsAndTextStyles() {
        // QFont::pixelSize() is -1 for a font sized in points, so these checks also hold the fonts
        // to pixel sizes.
        QCOMPARE(Font::code().pixelSize(), 12);
        QCOMPARE(Font::codeSmall().pixelSize(), 11);
        // The desktop's fixed font, fixed-pitch by its letters whether or not fontconfig flags it so.
        const QString desktopFixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
        for (const QFont& font : {Font::code(), Font::codeSmall()}) {
            // QFontInfo gives the family actually used after matching, where QFont would only
            // repeat the one asked for.
            QCOMPARE(QFontInfo(font).family(), desktopFixed);
            QCOMPARE(testing::asciiAdvances(font).size(), size_t(1));
        }
        const double width = Font::codeCharacterWidth();
        // A whole number no smaller than the advance of an M: if the M took 7.2 pixels, the width
        // would have to be at least 8. Columns reckoned with it then fall on whole pixels.
        QCOMPARE(width, std::ceil(width));
        QVERIFY(width >= QFontMetricsF(Font::code()).horizontalAdvance(QStringLiteral("M")));
        QVERIFY(width > 0);

        const QList<std::tuple<TextStyle, int, bool>> styles{
            {TextStyle::body, 13, false},    {TextStyle::callout, 12, false},
            {TextStyle::caption, 11, false}, {TextStyle::caption2, 10, false},
            {TextStyle::headline, 13, true}, {TextStyle::title3, 15, false}};
        for (const auto& [style, pixels, semibold] : styles) {
            QCOMPARE(Font::style(style).pixelSize(), pixels);
            // Compared both ways: headline must be semibold, and any other style that became so
            // would fail as well.
            QCOMPARE(Font::style(style).weight() == QFont::DemiBold, semibold);
        }
    }

    void everySymbolDrawsInItsTint() {
        const QStringList names = Symbols::names();
        for (const char* needed :
             {"folder", "chevron.right", "arrow.triangle.branch", "terminal", "sparkle", "xmark.circle.fill",
              "exclamationmark.triangle", "checkmark", "doc", "tag"})
            QVERIFY2(names.contains(QString::fromUtf8(needed)), needed);
        const QColor tint(180, 83, 30);
        for (const QString& name : names) {
            // A size of 24 at a ratio of 2 makes 48 by 48 device pixels.
            const QImage image = Symbols::pixmap(name, tint, 24, 2.0).toImage();
            QCOMPARE(image.size(), QSize(48, 48));
            QVERIFY2(opaquePixels(image) > 20, qPrintable(name));
            // One fully opaque pixel of the exact tint is enough, since blended edges need not
            // match. QColor::rgb() leaves the alpha out, so it is tested separately.
            bool tinted = false;
            for (int y = 0; y < image.height() && !tinted; ++y)
                for (int x = 0; x < image.width() && !tinted; ++x)
                    tinted =
                        image.pixelColor(x, y).alpha() == 255 && image.pixelColor(x, y).rgb() == tint.rgb();
            QVERIFY2(tinted, qPrintable(name));
        }
        // An unknown name gives a null pixmap rather than a blank one, so a caller can tell the
        // two apart.
        QVERIFY(Symbols::pixmap(QStringLiteral("no.such.symbol"), tint, 24).isNull());
        QVERIFY(!Symbols::exists(QStringLiteral("no.such.symbol")));
    }

    void filledSymbolsCutTheirMarkOut() {
        const QImage plain = Symbols::pixmap(QStringLiteral("circle"), Qt::black, 48).toImage();
        const QImage filled = Symbols::pixmap(QStringLiteral("xmark.circle.fill"), Qt::black, 48).toImage();
        // The outline circle covers just a ring, the filled one a disc less its cross, hence the
        // wide gap between the counts.
        QVERIFY(opaquePixels(filled) > 2 * opaquePixels(plain));
        // The cross's centre is cut out; the disc beside it is not.
        QCOMPARE(qAlpha(filled.pixel(24, 24)), 0);
        // Halfway from the centre to the top edge: the cross's strokes run diagonally, so straight
        // up from the centre lies the disc.
        QCOMPARE(qAlpha(filled.pixel(24, 12)), 255);
    }

    void anIconOfATokenFollowsTheAppearance() {
        setSystemPalette(false);
        // The icon is made once, from a token and not a colour, and is never rebuilt below.
        // Whatever changes with the palette must therefore be looked up when a pixmap is asked
        // for.
        const QIcon icon = Symbols::icon(QStringLiteral("folder"), Color::ink);
        auto colorOf = [](const QIcon& which, QIcon::Mode mode) {
            const QImage image = which.pixmap(QSize(32, 32), 1.0, mode).toImage();
            // The most opaque pixel: edges are blended.
            QColor found(0, 0, 0, 0);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > found.alpha()) found = image.pixelColor(x, y);
            return found;
        };
        QCOMPARE(colorOf(icon, QIcon::Normal).rgb(), Tokens::color(Color::ink, false).rgb());
        // Even the most opaque pixel is under half, so the whole disabled symbol is faint, not
        // just its edges.
        QVERIFY(colorOf(icon, QIcon::Disabled).alpha() < 128);
        setSystemPalette(true);
        QCOMPARE(colorOf(icon, QIcon::Normal).rgb(), Tokens::color(Color::ink, true).rgb());
        setSystemPalette(false);

        // Painted onto a widget of a forced subtree, it takes that appearance.
        class Holder : public QWidget {
          public:
            QIcon shown;
            // The palette is light again and the holder is forced dark, so the ink that turns up
            // tells which of the two the icon went by.
            void paintEvent(QPaintEvent*) override {
                QPainter painter(this);
                shown.paint(&painter, rect());
            }
        } holder;
        holder.shown = icon;
        holder.resize(32, 32);
        Tokens::forceAppearance(&holder, true);
        QImage painted = holder.grab().toImage();
        // A grab includes the widget's background, so alpha no longer picks out the symbol as it
        // did above. On a dark background the lightest pixel is the ink.
        QColor found(0, 0, 0, 0);
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                if (painted.pixelColor(x, y).lightness() > found.lightness())
                    found = painted.pixelColor(x, y);
        QCOMPARE(found.rgb(), Tokens::color(Color::ink, true).rgb());
    }

    // A button's style asks its icon for a bare pixmap, with no widget to read a forced appearance
    // from; the icon made for its button follows the button when the appearance is forced later.
    void aButtonsSymbolFollowsAnAppearanceForcedLater() {
        setSystemPalette(false);
        QWidget panel;
        auto* button = new QToolButton(&panel);
        // The button is handed to the icon here, before anything is forced on the panel. The loop
        // then forces dark and light in turn, and the same icon has to follow both times.
        button->setIcon(Symbols::icon(QStringLiteral("folder"), Color::ink, button));
        button->setIconSize({24, 24});
        // An auto-raised button has no raised frame while the mouse is elsewhere, which leaves
        // little but the symbol in the picture.
        button->setAutoRaise(true);
        button->resize(40, 40);
        panel.resize(40, 40);
        // Dark comes first because the palette is light: an icon that ignored the panel would fail
        // at once.
        for (const bool dark : {true, false}) {
            Tokens::forceAppearance(&panel, dark);
            const QImage painted = button->grab().toImage();
            const QColor ink = Tokens::color(Color::ink, dark);
            bool found = false;
            for (int y = 0; y < painted.height() && !found; ++y)
                for (int x = 0; x < painted.width() && !found; ++x)
                    found = painted.pixelColor(x, y).rgb() == ink.rgb();
            QVERIFY2(found, dark ? "dark" : "light");
        }
    }

    // The pictures are for a person to look at and land beside the test program, each run
    // replacing the last. The test itself compares one pixel, and fails if a picture cannot be
    // saved.
    void sheetOfTokensAndSymbols() {
        const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
        QDir().mkpath(artefacts);
        for (const bool dark : {false, true}) {
            TokenSheet sheet;
            Tokens::forceAppearance(&sheet, dark);
            const QImage shot = sheet.grab().toImage();
            // The card starts 20 pixels in, so the point 2,2 shows bare canvas.
            QCOMPARE(shot.pixelColor(2, 2).rgb(), Tokens::color(Color::canvas, dark).rgb());
            const QString path =
                artefacts + (dark ? QStringLiteral("/tokens-dark.png") : QStringLiteral("/tokens-light.png"));
            QVERIFY(shot.save(path));
            qInfo("sheet saved as %s", qPrintable(path));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(TokensTest)
#include "test_tokens.moc"
