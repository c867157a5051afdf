#include "app/views/common/note_row.h"

#include "app/model/hunk_stop.h"
#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/font.h"
#include "app/ui/row_hover.h"
#include "app/ui/tokens.h"
#include "app/views/common/status_pill.h"
#include "kit/review/inline_markdown.h"
#include "kit/review/note_preview.h"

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

qreal topLineHeight() {
    return std::max<qreal>(StatusPill::size(ReviewNote::Status::open).height(),
                           QFontMetricsF(locationFont()).height());
}

} // namespace

qreal height() {
    return paddingY + topLineHeight() + 3 + 2 * QFontMetricsF(Font::style(TextStyle::callout)).lineSpacing() +
           paddingY;
}

QString location(const ReviewNote& note) {
    return note.path.section(QLatin1Char('/'), -1) + QLatin1Char(':') + QString::number(note.line);
}

namespace {

// Rows paint on every hover and scroll; a preview is parsed once.
std::optional<QList<InlineMarkdown::Run>> parsedPreview(const QString& preview) {
    using Runs = std::optional<QList<InlineMarkdown::Run>>;
    static QCache<QString, Runs> known(512);
    if (const Runs* runs = known.object(preview)) return *runs;
    Runs runs = InlineMarkdown::parse(preview);
    known.insert(preview, new Runs(runs));
    return runs;
}

} // namespace

QString bodyText(const QString& body) {
    const QString preview = NotePreview::text(body);
    const std::optional<QList<InlineMarkdown::Run>> runs = parsedPreview(preview);
    return runs ? InlineMarkdown::plainText(*runs) : preview;
}

StyledBody styledBody(const QString& body, const QWidget* widget) {
    const QString preview = NotePreview::text(body);
    const std::optional<QList<InlineMarkdown::Run>> runs = parsedPreview(preview);
    if (!runs) return {preview, {}};
    StyledBody styled;
    for (const InlineMarkdown::Run& run : *runs) {
        QTextCharFormat format;
        if (run.strong) format.setFontWeight(QFont::Bold);
        if (run.emphasis) format.setFontItalic(true);
        if (run.code) format.setFontFamilies(Font::code().families());
        if (!run.link.isEmpty()) {
            format.setForeground(Tokens::color(Color::accent, widget));
            format.setFontUnderline(true);
        }
        if (format.propertyCount() > 0)
            styled.formats.append({int(styled.text.size()), int(run.text.size()), format});
        styled.text += run.text;
    }
    return styled;
}

namespace {

// The formats that fall in [start, start + length), moved to start at 0.
QList<QTextLayout::FormatRange> formatsWithin(const QList<QTextLayout::FormatRange>& formats, int start,
                                              int length) {
    QList<QTextLayout::FormatRange> within;
    for (const QTextLayout::FormatRange& range : formats) {
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, start + length);
        if (from < to) within.append({from - start, to - from, range.format});
    }
    return within;
}

// A start of a text long enough for its first line: a longer line would need glyphs three times
// narrower than the font's average. A line that ends this many characters before the start does is
// the whole text's first line too, as no later character moves its break.
qsizetype lineReach(const QFont& font, qreal width) {
    return qsizetype(3 * width / std::max<qreal>(1, QFontMetricsF(font).averageCharWidth())) + 32;
}
constexpr qsizetype breakContext = 16;

// Lays out the layout's first line at the width, wrapped as a row wraps; the characters it holds.
int layOutFirstLine(QTextLayout& layout, const QList<QTextLayout::FormatRange>& formats, qreal width) {
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    int length = int(layout.text().size());
    if (line.isValid()) {
        line.setLineWidth(width);
        length = line.textLength();
    }
    layout.endLayout();
    return length;
}

// How many characters the text's first line holds at the width. A row shows two lines of a body of
// up to a page, so only the start that the line can reach is laid out, unless the line takes it all.
int firstLineLength(const QString& text, const QList<QTextLayout::FormatRange>& formats, const QFont& font,
                    qreal width) {
    auto lineLength = [&](const QString& shaped, const QList<QTextLayout::FormatRange>& shapedFormats) {
        QTextLayout layout(shaped, font);
        return layOutFirstLine(layout, shapedFormats, width);
    };
    const qsizetype reach = lineReach(font, width);
    if (text.size() > reach) {
        const int length = lineLength(text.left(reach), formatsWithin(formats, 0, int(reach)));
        if (length + breakContext < reach) return length;
    }
    return lineLength(text, formats);
}

// One line of styled text at the point; cut at a word with "…" when it is wider than the width.
void drawLine(QPainter* painter, const QString& text, const QList<QTextLayout::FormatRange>& formats,
              const QPointF& at, qreal width, bool elide) {
    const QFont font = painter->font();
    const QString ellipsis = QStringLiteral("…");
    if (!elide || firstLineLength(text, formats, font, width) >= text.size()) {
        QTextLayout whole(text, font);
        layOutFirstLine(whole, formats, width);
        whole.draw(painter, at);
        return;
    }
    const int kept = firstLineLength(
        text, formats, font, std::max<qreal>(0, width - QFontMetricsF(font).horizontalAdvance(ellipsis)));
    QString shown = text.left(kept);
    while (!shown.isEmpty() && shown.back().isSpace())
        shown.chop(1);
    QTextLayout last(shown + ellipsis, font);
    last.setFormats(formatsWithin(formats, 0, int(shown.size())));
    last.beginLayout();
    last.createLine();
    last.endLayout();
    last.draw(painter, at);
}

} // namespace

void paint(QPainter* painter, const QRectF& rect, const ReviewNote& note, bool focused, bool hovering,
           const QWidget* widget) {
    RowHover::paint(painter, rect, focused, hovering, widget);
    const QRectF inner = rect.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const qreal top = topLineHeight();
    const QSize pill = StatusPill::size(note.status);
    StatusPill::paint(painter, QPoint(int(inner.left()), int(inner.top() + (top - pill.height()) / 2)),
                      note.status, widget);
    painter->save();
    const QFont small = locationFont();
    painter->setFont(small);
    painter->setPen(Tokens::color(Color::inkSecondary, widget));
    const QRectF place(inner.left() + pill.width() + 6, inner.top(), inner.width() - pill.width() - 6, top);
    painter->drawText(place, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(small).elidedText(location(note), Qt::ElideMiddle, place.width()));

    // Two lines at most, the second elided.
    const QFont callout = Font::style(TextStyle::callout);
    const QFontMetricsF metrics(callout);
    StyledBody styled = styledBody(note.body, widget);
    QString& text = styled.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const qreal width = std::max<qreal>(0, inner.width());
    const int secondStart = firstLineLength(text, styled.formats, callout, width);
    painter->setFont(callout);
    painter->setPen(Tokens::color(Color::ink, widget));
    const qreal bodyTop = inner.top() + top + 3;
    QString firstText = text.left(secondStart);
    while (!firstText.isEmpty() && firstText.back().isSpace())
        firstText.chop(1);
    drawLine(painter, firstText, formatsWithin(styled.formats, 0, int(firstText.size())),
             QPointF(inner.left(), bodyTop), width, false);
    // The rest on one line: its line breaks read as spaces.
    QString rest = text.mid(secondStart).replace(QChar::LineSeparator, QLatin1Char(' '));
    int restStart = secondStart;
    while (!rest.isEmpty() && rest.front().isSpace()) {
        rest.remove(0, 1);
        ++restStart;
    }
    if (!rest.trimmed().isEmpty())
        drawLine(painter, rest, formatsWithin(styled.formats, restStart, int(rest.size())),
                 QPointF(inner.left(), bodyTop + metrics.lineSpacing()), width, true);
    painter->restore();
}

void click(RepositoryState& model, const ReviewNote& note) {
    ReviewState::of(model).setFocusedFile(note.path);
    ReviewState::of(model).setFocusedHunk(std::nullopt);
    WindowPresentation::of(model)->setScrollTarget(note.path);
}

QMenu* menu(RepositoryState* model, const ReviewNote& note, QWidget* parent) {
    auto* menu = new QMenu(parent);
    RepositoryPointer guard = model;
    menu->addAction(QStringLiteral("Resolve"), menu, [guard, note] {
        if (guard) ReviewOperations::of(*guard).resolveNotes({note});
    });
    menu->addAction(QStringLiteral("Delete"), menu, [guard, note] {
        if (guard) ReviewOperations::of(*guard).deleteNotes({note});
    });
    return menu;
}

} // namespace corvask::NoteRow
