/*
 * Turns named SVG symbols into tinted pixmaps and icons. `symbols` parses the resources once into
 * a table; `document` rebuilds an SVG from an entry with the wanted weight and fill, `mask`
 * renders it, and `tinted` colours the result and keeps it in QPixmapCache. `pixmap` and `paint`
 * add the device pixel ratio on top of that. The icons share one engine, which holds a function
 * for the colour instead of a colour, so a token can be resolved at each drawing.
 */
#include "app/ui/symbols.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QWidget>

#include <cmath>

static void loadSymbolResources() {
    Q_INIT_RESOURCE(symbols);
}

namespace corvask::Symbols {

namespace {

// A symbol kept in pieces, so that `document` can change the start tag's attributes and `mask` can
// render some shapes apart from the others.
struct Symbol {
    QByteArray open;          // the <svg ...> element's start tag
    QList<QByteArray> shapes; // its child elements, in order
    bool filled = false;
};

// Reads the map and the SVGs once; the resource is linked from a static library, so it is
// registered here by hand.
const QHash<QString, Symbol>& symbols() {
    // The table is built on the first call and then kept, so a map that failed to open leaves it
    // empty for the rest of the run.
    static const QHash<QString, Symbol> all = [] {
        loadSymbolResources();
        QHash<QString, Symbol> found;
        QFile map(QStringLiteral(":/symbols/symbols.map"));
        if (!map.open(QIODevice::ReadOnly)) return found;
        // Matches self-closing elements only; groups and elements with a separate end tag are not
        // picked up.
        static const QRegularExpression shape(
            QStringLiteral("<(path|circle|rect|line|polyline|polygon|ellipse)\\b[^>]*/>"));
        for (const QByteArray& raw : map.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            // Blank lines and lines starting with # are skipped.
            if (line.isEmpty() || line.startsWith('#')) continue;
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QString name = QString::fromUtf8(fields.first());
            QFile file(QStringLiteral(":/symbols/") + name + QStringLiteral(".svg"));
            // An entry whose SVG is absent is left out, and `exists` then answers false for it.
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(file.readAll());
            const qsizetype start = text.indexOf(QStringLiteral("<svg"));
            const qsizetype end = text.indexOf(QLatin1Char('>'), start);
            // Either position is -1 when its text was not found, and the entry is dropped before
            // the slice below uses them.
            if (start < 0 || end < 0) continue;
            Symbol symbol;
            symbol.open = text.mid(start, end - start + 1).toUtf8();
            // The search begins at the end of the start tag, so `shapes` follows document order,
            // which `mask` relies on for filled symbols.
            for (auto match = shape.globalMatch(text, end); match.hasNext();)
                symbol.shapes << match.next().captured(0).toUtf8();
            // The third field of a map line decides this; a line with fewer fields gives an
            // outlined symbol.
            symbol.filled = fields.size() > 2 && fields.at(2) == "fill";
            found.insert(name, symbol);
        }
        return found;
    }();
    return all;
}

double strokeWidth(SymbolWeight weight) {
    switch (weight) {
    case SymbolWeight::regular:
        return 2.0;
    case SymbolWeight::medium:
        return 2.25;
    case SymbolWeight::semibold:
        return 2.5;
    case SymbolWeight::bold:
        return 2.75;
    }
    // Reached only by a value outside the enumeration, which is drawn as regular.
    return 2.0;
}

QByteArray document(const Symbol& symbol, const QList<QByteArray>& shapes, const QByteArray& fill,
                    SymbolWeight weight) {
    QByteArray open = symbol.open;
    // These are exact text replacements in the start tag, whose values the shapes inherit. A tag
    // that spells an attribute differently keeps its own value, and so does a shape that sets the
    // attribute itself.
    open.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth(weight)) + '"');
    open.replace("fill=\"none\"", "fill=\"" + fill + '"');
    // Drawn opaque; the colour's alpha is applied to the whole picture, so overlapping strokes
    // do not show darker.
    open.replace("currentColor", "#000000");
    return open + shapes.join('\n') + "</svg>";
}

void render(const QByteArray& svg, QPainter* painter, const QRectF& rect) {
    QSvgRenderer renderer(svg);
    renderer.render(painter, rect);
}

// An alpha mask of the symbol: opaque where it draws.
QImage mask(const Symbol& symbol, int pixels, SymbolWeight weight) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, pixels, pixels);
    // A filled symbol is its first shape painted solid with the remaining shapes cut out of it.
    // With three shapes, the second and third become transparent lines through the first.
    if (symbol.filled && !symbol.shapes.isEmpty()) {
        render(document(symbol, {symbol.shapes.first()}, "#000000", weight), &painter, area);
        QImage cut(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        cut.fill(Qt::transparent);
        QPainter cutter(&cut);
        cutter.setRenderHint(QPainter::Antialiasing);
        render(document(symbol, symbol.shapes.mid(1), "none", weight), &cutter, area);
        // The painter has to finish with `cut` before the image is drawn from.
        cutter.end();
        // DestinationOut lowers what is already painted by the alpha of what is drawn, so the
        // opaque strokes in `cut` erase.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.drawImage(0, 0, cut);
    } else {
        render(document(symbol, symbol.shapes, "none", weight), &painter, area);
    }
    return image;
}

QPixmap tinted(const QString& name, const QColor& color, int pixels, SymbolWeight weight) {
    const auto found = symbols().constFind(name);
    // An unknown name or an empty size gives a null pixmap, which callers pass on or test for.
    if (found == symbols().constEnd() || pixels <= 0) return {};
    // The key carries all the inputs that change the picture; a new parameter that affects the
    // drawing must be added here, or the cache would return the wrong one.
    const QString key = QStringLiteral("corvask-symbol:%1:%2:%3:%4")
                            .arg(name, QString::number(color.rgba(), 16))
                            .arg(pixels)
                            .arg(int(weight));
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    QImage image = mask(*found, pixels, weight);
    QPainter painter(&image);
    // SourceIn keeps the mask's alpha multiplied by the colour's: a half covered edge pixel in a
    // half transparent colour ends at about a quarter.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    // The painter must let go of the image before it is moved into the pixmap.
    painter.end();
    cached = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, cached);
    return cached;
}

// Draws a symbol whenever QIcon asks for it, with the colour worked out on each request, so an
// icon made once can follow a change of appearance.
class SymbolIconEngine : public QIconEngine {
  public:
    // `color` is given the widget the icon is painted on, when there is one.
    SymbolIconEngine(QString name, std::function<QColor(const QWidget*)> color, SymbolWeight weight)
        : m_name(std::move(name)), m_color(std::move(color)), m_weight(weight) {}

    QIconEngine* clone() const override { return new SymbolIconEngine(m_name, m_color, m_weight); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The cast gives null when the target is not a widget, such as a pixmap, and the colour
        // function then has to do without one.
        Symbols::paint(painter, rect, m_name, colorFor(mode, dynamic_cast<const QWidget*>(painter->device())),
                       m_weight);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        const int side = qMin(size.width(), size.height());
        QPixmap result(size * scale);
        result.fill(Qt::transparent);
        const QPixmap symbol = Symbols::pixmap(m_name, colorFor(mode, nullptr), side, scale, m_weight);
        QPainter painter(&result);
        painter.drawPixmap(
            QPointF((result.width() - symbol.width()) / 2.0, (result.height() - symbol.height()) / 2.0),
            symbol);
        painter.end();
        result.setDevicePixelRatio(scale);
        return result;
    }

    QString key() const override { return QStringLiteral("corvask-symbol"); }
    QString iconName() override { return m_name; }
    // Makes an icon with an unknown name report itself as null.
    bool isNull() override { return !exists(m_name); }

  private:
    QColor colorFor(QIcon::Mode mode, const QWidget* widget) const {
        QColor color = m_color(widget);
        // Scales the existing alpha, so a colour that is already translucent fades too: 0.5
        // becomes 0.2.
        if (mode == QIcon::Disabled) color.setAlphaF(color.alphaF() * 0.4f);
        return color;
    }

    QString m_name;
    std::function<QColor(const QWidget*)> m_color;
    SymbolWeight m_weight;
};

} // namespace

QStringList names() {
    QStringList all = symbols().keys();
    // QHash returns its keys in no fixed order.
    all.sort();
    return all;
}

bool exists(const QString& name) {
    return symbols().contains(name);
}

QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio,
               SymbolWeight weight) {
    // Rounds up to whole device pixels: 13 at a ratio of 1.5 is 19.5 and gives 20.
    QPixmap result = tinted(name, color, int(std::ceil(size * devicePixelRatio)), weight);
    // `result` shares its data with the cached pixmap and detaches on this change, so the cached
    // one keeps its own ratio.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

void paint(QPainter* painter, const QRectF& rect, const QString& name, const QColor& color,
           SymbolWeight weight) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const qreal side = qMin(rect.width(), rect.height());
    const QPixmap symbol = pixmap(name, color, int(std::round(side)), ratio, weight);
    if (symbol.isNull()) return;
    // Taken from the real pixel count, not from `side`, so the picture is not resampled to fit: 20
    // pixels at 1.5 cover 13.33 units.
    const QSizeF drawn = QSizeF(symbol.size()) / ratio;
    painter->drawPixmap(QRectF(rect.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), symbol,
                        QRectF(symbol.rect()));
}

QIcon icon(const QString& name, const QColor& color, SymbolWeight weight) {
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(
        name, [color](const QWidget*) { return color; }, weight));
}

QIcon icon(const QString& name, Color token, SymbolWeight weight) {
    return QIcon(new SymbolIconEngine(
        name, [token](const QWidget* widget) { return Tokens::color(token, widget); }, weight));
}

QIcon icon(const QString& name, Color token, const QWidget* owner, SymbolWeight weight) {
    return QIcon(new SymbolIconEngine(
        name,
        [token, owner = QPointer<const QWidget>(owner)](const QWidget* widget) {
            // The widget being painted on comes before the owner. The QPointer yields null once
            // the owner is gone, which leaves the same lookup as in the overload without an owner.
            return Tokens::color(token, widget ? widget : owner.data());
        },
        weight));
}

} // namespace corvask::Symbols
