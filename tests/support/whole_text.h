#pragma once

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QString>
#include <QTextBoundaryFinder>
#include <QWidget>

namespace corvask::testing {

// The text a label or button shows.
inline QString shownText(const QWidget& piece) {
    if (const auto* label = qobject_cast<const QLabel*>(&piece)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&piece)) return button->text();
    return {};
}

// Why the piece's text does not read whole inside `frame` as it is laid out now; empty when it does.
// It must show, lie inside every widget up to `frame`, and be as wide as its text needs in its own
// font (with its own padding, as its size hint says): a wrapping label as high as it needs at its width.
inline QString cutReason(const QWidget& piece, const QWidget& frame) {
    const QString text = shownText(piece);
    const QString named = QLatin1Char('"') + text + QStringLiteral("\": ");
    if (!piece.isVisibleTo(&frame)) return named + QStringLiteral("hidden");
    for (const QWidget* inside = &piece; inside != &frame; inside = inside->parentWidget()) {
        const QWidget* outer = inside->parentWidget();
        if (!outer) return named + QStringLiteral("not inside the frame");
        const QRect placed(piece.mapTo(outer, QPoint()), piece.size());
        if (!outer->rect().contains(placed))
            return named + QStringLiteral("at %1,%2 %3x%4 is cut by %5 of %6x%7")
                               .arg(placed.x())
                               .arg(placed.y())
                               .arg(placed.width())
                               .arg(placed.height())
                               .arg(outer->metaObject()->className())
                               .arg(outer->width())
                               .arg(outer->height());
    }
    const QFontMetrics metrics(piece.font());
    const auto* label = qobject_cast<const QLabel*>(&piece);
    if (label && label->wordWrap()) {
        if (piece.height() < piece.heightForWidth(piece.width()))
            return named + QStringLiteral("%1 high where it needs %2")
                               .arg(piece.height())
                               .arg(piece.heightForWidth(piece.width()));
        // Nothing between two of the places where a line may break may be wider than the label.
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
        qsizetype from = 0;
        while (lines.toNextBoundary() >= 0) {
            const QString piece = text.mid(from, lines.position() - from).trimmed();
            from = lines.position();
            if (metrics.horizontalAdvance(piece) > label->contentsRect().width())
                return named + QStringLiteral("\"%1\" is wider than %2")
                                   .arg(piece)
                                   .arg(label->contentsRect().width());
        }
        return {};
    }
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (piece.contentsRect().width() < widest || piece.width() < piece.sizeHint().width())
        return named + QStringLiteral("%1 wide where it needs %2 (text %3)")
                           .arg(piece.width())
                           .arg(piece.sizeHint().width())
                           .arg(widest);
    return {};
}

// The reasons for every piece, and for each two pieces that overlap; empty when all read whole.
inline QStringList cutReasons(const QList<const QWidget*>& pieces, const QWidget& frame) {
    QStringList reasons;
    for (const QWidget* piece : pieces)
        if (const QString reason = cutReason(*piece, frame); !reason.isEmpty()) reasons.append(reason);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        for (qsizetype j = i + 1; j < pieces.size(); ++j) {
            const QRect a(pieces[i]->mapTo(&frame, QPoint()), pieces[i]->size());
            const QRect b(pieces[j]->mapTo(&frame, QPoint()), pieces[j]->size());
            if (pieces[i]->isVisibleTo(&frame) && pieces[j]->isVisibleTo(&frame) && a.intersects(b))
                reasons.append(QStringLiteral("\"%1\" overlaps \"%2\"")
                                   .arg(shownText(*pieces[i]), shownText(*pieces[j])));
        }
    return reasons;
}

} // namespace corvask::testing
