/*
 * Measures, lays out and draws one changed file in a list, and answers which help text or click
 * area lies under a point. All of these go through layout, which works out the rectangles afresh
 * from the model and the file, so drawing and hit testing agree as long as they get the same
 * rectangle. The row holds the model by reference and must not outlive it.
 */
#include "app/views/common/file_row.h"
#include "app/model/changes_state.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tabular_digits.h"
#include "app/views/common/stage_toggle.h"
#include "app/views/common/status_badge.h"
#include "kit/process/byte_text.h"

#include <QFontMetricsF>
#include <QPainter>

namespace corvask {

namespace {

constexpr qreal spacing = 8;
constexpr qreal padding = 2;
constexpr qreal symbolSize = 14;

// Used both to measure the pill and to draw its number; the two must stay the same for the number
// to fit.
QFont pillFont() {
    QFont font = Font::style(TextStyle::caption2);
    font.setBold(true);
    return font;
}

} // namespace

qreal FileRow::height(const FileChanges& file) {
    return height(file.path().contains(QLatin1Char('/')));
}

// With name and folder fonts 16 and 13 high, a row with a folder takes 16 + 1 + 13 + 4 = 34, and
// one without takes 16 + 4 = 20. The symbol's size is the lower bound for the content.
qreal FileRow::height(bool hasFolder) {
    qreal names = QFontMetricsF(Font::style(TextStyle::callout)).height();
    if (hasFolder) names += 1 + QFontMetricsF(Font::style(TextStyle::caption2)).height();
    return std::max(names, symbolSize) + 2 * padding;
}

QString FileRow::folder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole path is the name.
QString FileRow::name(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Looks up the notes of this one file; the other constructor spares a list that lookup for each
// row.
FileRow::FileRow(const RepositoryState& model, const FileChanges& file)
    : FileRow(model, file, ReviewState::of(model).fileNoteCount(file.path())) {}

bool FileRow::showsToggle() const {
    return !ReviewState::of(model).showsReviewPart() && !ReviewState::of(model).ignoresWhitespace();
}

QString FileRow::summary() const {
    // Tested first, so a conflict shows even before the lines are read.
    if (file.isConflicted()) return QStringLiteral("conflict");
    // Counted once the lines are read, beside the model's load: a paint never walks a large diff,
    // and a file listed by name alone shows no count of lines not read.
    if (!file.linesRead) return {};
    const auto [added, removed] = ChangesState::of(model).summaries().lineCounts(file);
    return QStringLiteral("+%1 \u2212%2").arg(added).arg(removed);
}

Color FileRow::summaryColor() const {
    return file.isConflicted() ? Color::warning : Color::inkTertiary;
}

// Places the toggle and badge from the left and the summary, pill and mark from the right, and
// gives the name what is left between them. A part that is not shown keeps its null rectangle,
// which paint and help test for the folder, mark and pill.
FileRow::Layout FileRow::layout(const QRectF& rect) const {
    Layout parts;
    const QRectF inner = rect.adjusted(0, padding, 0, -padding);
    const qreal middle = inner.center().y();
    qreal left = inner.left();
    if (showsToggle()) {
        parts.toggle = QRectF(left, middle - symbolSize / 2, symbolSize, symbolSize);
        left += symbolSize + spacing;
    }
    parts.badge = QRectF(left, inner.top(), StatusBadge::width, inner.height());
    left += StatusBadge::width + spacing;

    qreal right = inner.right();
    const QFont caption2 = Font::style(TextStyle::caption2);
    const qreal summaryWidth = TabularDigits::width(caption2, summary());
    parts.summary = QRectF(right - summaryWidth, inner.top(), summaryWidth, inner.height());
    right -= summaryWidth + spacing;
    if (notes > 0) {
        const QFontMetricsF metrics(pillFont());
        // The 10 leaves 5 on each side of the centred number: digits 14 wide make a pill of 24.
        const qreal width = TabularDigits::width(pillFont(), QString::number(notes)) + 10;
        const qreal height = metrics.height() + 2;
        parts.pill = QRectF(right - width, middle - height / 2, width, height);
        right -= width + spacing;
    }
    if (ReviewState::of(model).changedSinceViewed(file)) {
        const qreal size = 12;
        parts.mark = QRectF(right - size, middle - size / 2, size, size);
        right -= size + spacing;
    }
    // The last part on the right has already taken a full spacing of 8, of which 4 is given back
    // here. If that part starts at 200, right goes from 192 to 196.
    right += spacing - 4; // the flexible space keeps at least 4
    const qreal nameHeight = QFontMetricsF(Font::style(TextStyle::callout)).height();
    const bool hasFolder = !folder(file.path()).isEmpty();
    const qreal folderHeight = hasFolder ? 1 + QFontMetricsF(caption2).height() : 0;
    // Centres name and folder as one block. With a middle of 20, a name 16 high and a folder 13
    // high plus the gap of 1, the block is 30 high, so the name starts at 5 and the folder at 22.
    const qreal top = middle - (nameHeight + folderHeight) / 2;
    // In a very narrow row the right edge can pass the left one; the width then stays at 0 instead
    // of turning negative.
    parts.name = QRectF(left, top, std::max<qreal>(0, right - left), nameHeight);
    if (hasFolder) parts.folder = QRectF(left, top + nameHeight + 1, parts.name.width(), folderHeight - 1);
    return parts;
}

std::optional<QString> FileRow::help(const QRectF& rect, const QPointF& point) const {
    const Layout parts = layout(rect);
    // The same enlarged area as toggleRect, so the help shows wherever a click would count.
    if (showsToggle() && parts.toggle.adjusted(-3, -3, 3, 3).contains(point))
        return StageToggle::help(file.stageState());
    if (!parts.mark.isNull() && parts.mark.contains(point))
        return QStringLiteral("Changed since you viewed it");
    if (!parts.pill.isNull() && parts.pill.contains(point))
        return notes == 1 ? QStringLiteral("1 open note") : QStringLiteral("%1 open notes").arg(notes);
    return std::nullopt;
}

QString FileRow::shownName(const QRectF& rect) const {
    return shownName(name(ByteText::shown(file.path())), layout(rect).name.width());
}

QString FileRow::shownName(const QString& name, qreal width) {
    // Cut in the middle: names that share their start (generated ones) still differ at their end, and
    // the extension says what the file is.
    return QFontMetricsF(Font::style(TextStyle::callout)).elidedText(name, Qt::ElideMiddle, width);
}

// Ask showsToggle first: without a toggle the rectangle is null, and enlarging it gives a 6 by 6
// square around the origin.
QRectF FileRow::toggleRect(const QRectF& rect) const {
    // A little larger than the symbol, so the click need not be exact.
    return layout(rect).toggle.adjusted(-3, -3, 3, 3);
}

void FileRow::paint(QPainter* painter, const QRectF& rect, const QWidget* widget) const {
    const Layout parts = layout(rect);
    // The painter belongs to the caller, so the font, pen, brush and render hint changed below are
    // put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (showsToggle()) {
        const FileChanges::StageState state = file.stageState();
        Symbols::paint(painter, parts.toggle, StageToggle::symbol(state),
                       Tokens::color(StageToggle::color(state), widget));
    }
    StatusBadge::paint(painter, parts.badge, file, widget);

    const QFont callout = Font::style(TextStyle::callout);
    painter->setFont(callout);
    painter->setPen(Tokens::color(Color::ink, widget));
    painter->drawText(parts.name, Qt::AlignLeft | Qt::AlignVCenter, shownName(rect));
    const QFont caption2 = Font::style(TextStyle::caption2);
    if (!parts.folder.isNull()) {
        painter->setFont(caption2);
        painter->setPen(Tokens::color(Color::inkTertiary, widget));
        // Cut at the head, so the folders nearest to the file stay readable.
        painter->drawText(parts.folder, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(caption2).elidedText(folder(ByteText::shown(file.path())),
                                                             Qt::ElideLeft, parts.folder.width()));
    }
    if (!parts.mark.isNull())
        Symbols::paint(painter, parts.mark, QStringLiteral("arrow.triangle.2.circlepath"),
                       Tokens::color(Color::warning, widget));
    if (!parts.pill.isNull()) {
        // Without this the pill would get an outline in the pen left over from the text above.
        painter->setPen(Qt::NoPen);
        painter->setBrush(Tokens::color(Color::note, widget));
        painter->drawRoundedRect(parts.pill, parts.pill.height() / 2, parts.pill.height() / 2);
        painter->setFont(pillFont());
        painter->setPen(Tokens::color(Color::onNote, widget));
        TabularDigits::paint(painter, parts.pill, Qt::AlignHCenter, QString::number(notes));
    }
    painter->setFont(caption2);
    painter->setPen(Tokens::color(summaryColor(), widget));
    TabularDigits::paint(painter, parts.summary, Qt::AlignRight, summary());
    painter->restore();
}

} // namespace corvask
