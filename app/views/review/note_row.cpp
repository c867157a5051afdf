/*
 * Paints a note as a list row: the pill and the file's place on top, then at most two lines of its
 * text. Nothing is kept per row; height and paint work from the same measures and must change
 * together, or the text would run out of the row or leave a gap. Click and menu turn what is done
 * to the row into calls on the model.
 */
#include "app/views/review/note_row.h"

#include "app/model/hunk_stop.h"
#include "app/model/repository_model.h"
#include "app/ui/font.h"
#include "app/ui/tokens.h"
#include "app/views/review/status_pill.h"
#include "app/views/sidebar/row_hover.h"
#include "kit/review/inline_markdown.h"

#include <QCache>

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

namespace corvask::NoteRow {

namespace {

// The caption's size in the code font.
QFont locationFont() {
    return Font::codeSmall();
}

// The pill of an open note stands in for every status, so rows come out equally high whatever
// their note's state.
qreal topLineHeight() {
    return std::max<qreal>(StatusPill::size(ReviewNote::Status::open).height(),
                           QFontMetricsF(locationFont()).height());
}

} // namespace

// Always leaves room for two lines of text, even when a note fills one. With a pill of 16, a code
// font of 14 and a line spacing of 17, that is 16 + 3 + 34 = 53 plus the padding above and below.
qreal height() {
    return paddingY + topLineHeight() + 3 + 2 * QFontMetricsF(Font::style(TextStyle::callout)).lineSpacing() +
           paddingY;
}

QString location(const ReviewNote& note) {
    return note.path.section(QLatin1Char('/'), -1) + QLatin1Char(':') + QString::number(note.line);
}

// Gives the body without its inline markup, or the body itself when it cannot be parsed.
QString bodyText(const QString& body) {
    // Rows paint on every hover and scroll; the text of a body is parsed once.
    static QCache<QString, QString> known(512);
    if (const QString* text = known.object(body)) return *text;
    const std::optional<QList<InlineMarkdown::Run>> runs = InlineMarkdown::parse(body);
    const QString text = runs ? InlineMarkdown::plainText(*runs) : body;
    // The cache owns the string it is given and may delete it on a later insert, so callers get a
    // copy and never a pointer into it.
    known.insert(body, new QString(text));
    return text;
}

void paint(QPainter* painter, const QRectF& rect, const ReviewNote& note, bool focused, bool hovering,
           const QWidget* widget) {
    RowHover::paint(painter, rect, focused, hovering, widget);
    const QRectF inner = rect.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const qreal top = topLineHeight();
    const QSize pill = StatusPill::size(note.status);
    // Centres the pill in the top line: one 14 high in a line of 18 starts 2 pixels down.
    StatusPill::paint(painter, QPoint(int(inner.left()), int(inner.top() + (top - pill.height()) / 2)),
                      note.status, widget);
    painter->save();
    const QFont small = locationFont();
    painter->setFont(small);
    painter->setPen(Tokens::color(Color::inkSecondary, widget));
    const QRectF place(inner.left() + pill.width() + 6, inner.top(), inner.width() - pill.width() - 6, top);
    // Eliding in the middle keeps the line number at the end readable when the name is too long.
    painter->drawText(place, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(small).elidedText(location(note), Qt::ElideMiddle, place.width()));

    // Two lines at most, the second elided.
    const QFont callout = Font::style(TextStyle::callout);
    const QFontMetricsF metrics(callout);
    QString text = bodyText(note.body);
    // QTextLayout breaks a line at the separator character, not at a newline.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, callout);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const qreal width = std::max<qreal>(0, inner.width());
    QTextLine first = layout.createLine();
    // Starts at the end of the text, so an empty body, which yields no line, leaves nothing for
    // the second one.
    int secondStart = int(text.size());
    if (first.isValid()) {
        // The line must have its width before its length means anything, since setting the width
        // is what wraps it.
        first.setLineWidth(width);
        secondStart = first.textStart() + first.textLength();
    }
    layout.endLayout();
    painter->setFont(callout);
    painter->setPen(Tokens::color(Color::ink, widget));
    const qreal bodyTop = inner.top() + top + 3;
    const QString firstText = text.left(secondStart).trimmed();
    painter->drawText(QRectF(inner.left(), bodyTop, width, metrics.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignTop, firstText);
    // What is left goes on one line, so its breaks become spaces: "one", "two" and "three" on
    // lines of their own are drawn as "one" and then "two three".
    const QString rest = text.mid(secondStart).replace(QChar::LineSeparator, QLatin1Char(' ')).trimmed();
    if (!rest.isEmpty())
        painter->drawText(QRectF(inner.left(), bodyTop + metrics.lineSpacing(), width, metrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(rest, Qt::ElideRight, width));
    painter->restore();
}

// Goes to the note's file as a whole: the focused hunk is cleared, so one from the file shown
// before does not stay in focus.
void click(RepositoryModel& model, const ReviewNote& note) {
    model.setFocusedFile(note.path);
    model.setFocusedHunk(std::nullopt);
    model.setScrollTarget(note.path);
}

QMenu* menu(RepositoryModel* model, const ReviewNote& note, QWidget* parent) {
    auto* menu = new QMenu(parent);
    // The menu can outlive both the model and the caller's note, so the actions hold a guarded
    // pointer and a copy.
    QPointer<RepositoryModel> guard = model;
    menu->addAction(QStringLiteral("Resolve"), menu, [guard, note] {
        if (guard) guard->resolveNotes({note});
    });
    menu->addAction(QStringLiteral("Delete"), menu, [guard, note] {
        if (guard) guard->deleteNotes({note});
    });
    return menu;
}

} // namespace corvask::NoteRow
