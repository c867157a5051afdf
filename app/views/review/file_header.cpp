/*
 * Measures, paints and hit-tests the header row of one changed file, drawn with a painter instead
 * of child widgets, and carries out what its controls do. The layout method is the one source of
 * geometry: paint, controlRect, controlAt and pathRect all take their rectangles from it, so a
 * click lands on what was drawn. Which controls appear is decided by the shows methods, which both
 * layout and controls consult. Line counts are read once at construction, while the folded and
 * viewed states are asked of the model at each call.
 */
#include "app/views/review/file_header.h"

#include "app/model/changes_state.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/ui/flat_button.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tabular_digits.h"
#include "app/views/common/status_badge.h"
#include "kit/process/byte_text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace corvask {

namespace {

constexpr qreal padding = 14;
constexpr qreal spacing = 10;
constexpr qreal buttonHeight = 20;

QFont captionWeighted(QFont::Weight weight, TextStyle style = TextStyle::caption) {
    QFont font = Font::style(style);
    font.setWeight(weight);
    return font;
}

QFont pathFont() {
    QFont font = Font::code();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont strikeFont() {
    QFont font = Font::style(TextStyle::caption);
    font.setStrikeOut(true);
    return font;
}

// The same titles are measured in layout and drawn in paint, so a button always fits its text.
// Controls without a text button give an empty string.
QString buttonTitle(FileHeader::Control control) {
    switch (control) {
    case FileHeader::Control::stage:
        return QStringLiteral("Stage");
    case FileHeader::Control::unstage:
        return QStringLiteral("Unstage");
    case FileHeader::Control::blame:
        return QStringLiteral("Blame");
    case FileHeader::Control::history:
        return QStringLiteral("History");
    default:
        return {};
    }
}

QString addedText(const FileHeader::Counts& counts) {
    return QStringLiteral("+") + QString::number(counts.first);
}

QString removedText(const FileHeader::Counts& counts) {
    // This is the minus sign U+2212, not a hyphen, so anything compared with this text has to use
    // the same character.
    return QStringLiteral("\u2212") + QString::number(counts.second);
}

const QString changedText = QStringLiteral("Changed since viewed");
const QString viewedText = QStringLiteral("Viewed");

// Without a widget the application's style stands in, which lets geometry be worked out before
// there is anything to paint on.
QStyle* styleOf(const QWidget* widget) {
    return widget ? widget->style() : QApplication::style();
}

qreal indicatorWidth(const QWidget* widget) {
    return styleOf(widget)->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
}

} // namespace

FileHeader::FileHeader(const RepositoryState& model, const FileChanges& file)
    : model(model), file(file), counts(ChangesState::of(model).summaries().lineCounts(file)) {}

bool FileHeader::folded() const {
    return WindowPresentation::of(model)->collapsedFiles().contains(file.path());
}

bool FileHeader::viewed() const {
    return ReviewState::of(model).isViewed(file);
}

// Before the file's lines are read there is nothing to count, so the counts stay hidden rather
// than showing zeros.
bool FileHeader::showsCounts() const {
    return !file.isConflicted() && file.linesRead;
}

// Stage and Unstage are tested apart, so a file with both staged and unstaged changes offers both.
// Neither is offered for a conflicted file, while part of a review is shown or while whitespace is
// ignored.
bool FileHeader::showsStage() const {
    if (ReviewState::of(model).showsReviewPart() || ReviewState::of(model).ignoresWhitespace() ||
        file.isConflicted())
        return false;
    return file.unstaged || file.isUntracked;
}

bool FileHeader::showsUnstage() const {
    if (ReviewState::of(model).showsReviewPart() || ReviewState::of(model).ignoresWhitespace() ||
        file.isConflicted())
        return false;
    return file.staged.has_value();
}

// An untracked file is in no commit yet, so there is neither blame nor history to show. This one
// test governs both buttons.
bool FileHeader::showsFileHistory() const {
    return !file.isUntracked;
}

// A staged diff decides alone when there is one; the unstaged diff is consulted only in its
// absence.
std::optional<QString> FileHeader::renamedFrom() const {
    const std::optional<FileDiff>& first = file.staged ? file.staged : file.unstaged;
    if (!first || first->status != FileDiff::Status::renamed) return std::nullopt;
    return first->oldPath;
}

// Lists the controls from left to right as layout places them, and under the same conditions, so
// each one listed has a slot.
QList<FileHeader::Control> FileHeader::controls() const {
    QList<Control> shown{Control::fold};
    if (showsStage()) shown.append(Control::stage);
    if (showsUnstage()) shown.append(Control::unstage);
    if (showsFileHistory()) shown.append({Control::blame, Control::history});
    shown.append({Control::editor, Control::viewed});
    return shown;
}

// These are the controls that paint draws at the actions opacity; the chevron and the check box
// stay fully visible.
bool FileHeader::fadesWithHover(Control control) {
    return control != Control::fold && control != Control::viewed && control != Control::none;
}

// Works inward from both ends of the row and gives the path what remains between them. A slot that
// does not apply stays a null rectangle, which paint tests for. With actionsShown false the action
// slots are still computed, but the path may run across them.
FileHeader::Layout FileHeader::layout(const QRectF& rect, bool actionsShown) const {
    Layout parts;
    const QRectF inner = rect.adjusted(padding, 0, -padding, 0);
    const qreal middle = inner.center().y();
    auto button = [&](qreal right, qreal width) {
        return QRectF(right - width, middle - buttonHeight / 2, width, buttonHeight);
    };

    // From the right: the check box, then the action group.
    const QFontMetricsF caption(Font::style(TextStyle::caption));
    // The right edge for the next slot; each placement moves it left by the slot's width and a
    // gap.
    qreal right = inner.right();
    // Check box, a gap of 5, the label and 4 to spare. The paint method starts the label at the
    // same offset of indicator plus 5, so the two must change together.
    const qreal viewedWidth = indicatorWidth(nullptr) + 5 + caption.horizontalAdvance(viewedText) + 4;
    parts.viewed = button(right, viewedWidth);
    right -= viewedWidth + spacing;
    const qreal besideCheckBox = right;
    parts.editor = button(right, buttonHeight + 2);
    right -= parts.editor.width() + spacing;
    auto textButton = [&](Control control, QRectF& slot) {
        const qreal width = caption.horizontalAdvance(buttonTitle(control)) + 12;
        slot = button(right, width);
        right -= width + spacing;
    };
    // Placing runs from right to left, so History comes first here and ends up to the right of
    // Blame.
    if (showsFileHistory()) {
        textButton(Control::history, parts.history);
        textButton(Control::blame, parts.blame);
    }
    if (showsUnstage()) textButton(Control::unstage, parts.unstage);
    if (showsStage()) textButton(Control::stage, parts.stage);
    // Actions that are not shown leave their room to the path.
    if (!actionsShown) right = besideCheckBox;

    // From the left: chevron and badge, then the names, counts and the changed badge.
    qreal left = inner.left();
    parts.fold = QRectF(left, middle - 8, 12, 16);
    left += 12 + spacing;
    parts.badge = QRectF(left, inner.top(), StatusBadge::width, inner.height());
    left += StatusBadge::width + spacing;

    qreal tail = 0; // what follows the path
    const QFont digits = Font::style(TextStyle::caption);
    qreal addedWidth = 0, removedWidth = 0;
    if (showsCounts()) {
        addedWidth = TabularDigits::width(digits, addedText(counts));
        removedWidth = TabularDigits::width(digits, removedText(counts));
        // This sum has to match the steps taken further down when the counts are placed, or the
        // last parts would run into the buttons.
        tail += spacing + addedWidth + 4 + removedWidth;
    }
    const bool changed = ReviewState::of(model).changedSinceViewed(file);
    const QFontMetricsF small(captionWeighted(QFont::DemiBold, TextStyle::caption2));
    // The extra 12 leaves 6 on either side of the centred text, for the rounded ends.
    const qreal changedWidth = changed ? small.horizontalAdvance(changedText) + 12 : 0;
    if (changed) tail += spacing + changedWidth;

    // The path takes what is left; a rename's old path gives way first, down to a third.
    const qreal room = std::max<qreal>(0, right - left - tail);
    const qreal pathWidth = QFontMetricsF(pathFont()).horizontalAdvance(file.path()) + 1;
    const std::optional<QString> old = renamedFrom();
    qreal oldWidth = 0;
    const qreal arrowWidth = 12;
    if (old) {
        const qreal wanted = QFontMetricsF(strikeFont()).horizontalAdvance(*old) + 1;
        // With room 300, a path of 120 and an old path wanting 150, spare is 300 - 120 - 20 - 12 =
        // 148, so the old path gets 148 and the path keeps its 120. With a path of 200 spare is
        // only 68, so the old path gets the third, 100, and the path is cut to 168.
        const qreal spare = room - pathWidth - 2 * spacing - arrowWidth;
        oldWidth = std::max(0.0, std::min(wanted, std::max(spare, room / 3)));
        parts.oldPath = QRectF(left, inner.top(), oldWidth, inner.height());
        left += oldWidth + spacing;
        parts.arrow = QRectF(left, middle - arrowWidth / 2, arrowWidth, arrowWidth);
        left += arrowWidth + spacing;
    }
    const qreal pathRoom = std::max<qreal>(0, right - left - tail);
    // A short path takes only its own width, so the counts follow right behind it instead of
    // standing at the far side.
    parts.path = QRectF(left, inner.top(), std::min(pathWidth, pathRoom), inner.height());
    left += parts.path.width();
    if (showsCounts()) {
        left += spacing;
        parts.added = QRectF(left, inner.top(), addedWidth, inner.height());
        left += addedWidth + 4;
        parts.removed = QRectF(left, inner.top(), removedWidth, inner.height());
        left += removedWidth;
    }
    if (changed) {
        left += spacing;
        const qreal height = small.height() + 4;
        parts.changed = QRectF(left, middle - height / 2, changedWidth, height);
    }
    return parts;
}

// A control the file does not offer gives a null rectangle, which contains no point and which
// paint skips.
QRectF FileHeader::controlRect(const QRectF& row, Control control) const {
    const Layout parts = layout(row);
    switch (control) {
    case Control::fold:
        // A little larger than the chevron, so the click need not be exact.
        return parts.fold.adjusted(-4, -4, 4, 4);
    case Control::stage:
        return parts.stage;
    case Control::unstage:
        return parts.unstage;
    case Control::blame:
        return parts.blame;
    case Control::history:
        return parts.history;
    case Control::editor:
        return parts.editor;
    case Control::viewed:
        return parts.viewed;
    case Control::none:
        break;
    }
    return {};
}

// Only controls offered for this file are tried, and the first hit wins. The gaps between them,
// the badge and the path give none.
FileHeader::Control FileHeader::controlAt(const QRectF& row, const QPointF& point) const {
    for (const Control control : controls())
        if (controlRect(row, control).contains(point)) return control;
    return Control::none;
}

QString FileHeader::helpText(Control control) const {
    switch (control) {
    case Control::fold:
        return folded() ? QStringLiteral("Show this file's diff") : QStringLiteral("Fold this file's diff");
    case Control::blame:
        return QStringLiteral("Who last changed each line of this file");
    case Control::history:
        return QStringLiteral("The commits that changed this file");
    case Control::editor:
        return QStringLiteral("Open in editor");
    default:
        return {};
    }
}

QString FileHeader::accessibleName(Control control) const {
    switch (control) {
    case Control::fold:
        return (folded() ? QStringLiteral("Unfold ") : QStringLiteral("Fold ")) + file.path();
    case Control::editor:
        return QStringLiteral("Open in editor");
    case Control::viewed:
        return viewedText;
    default:
        return buttonTitle(control);
    }
}

// The unstaged diff comes first because its new side is the file in the worktree, which is the one
// the editor opens. Removed lines have no new number, so a hunk that starts with one yields the
// number of the next line that has it. Without a hunk, or with only removed lines in the first,
// there is no line to go to.
std::optional<int> FileHeader::editorLine(const FileChanges& file) {
    const std::optional<FileDiff>& diff = file.unstaged ? file.unstaged : file.staged;
    if (!diff || diff->hunks.isEmpty()) return std::nullopt;
    for (const DiffLine& line : diff->hunks.first().lines)
        if (line.newNumber) return line.newNumber;
    return std::nullopt;
}

// The path is relative to the selected worktree. Going through fromLocalFile keeps characters such
// as # or ? part of the file name instead of URL syntax.
QUrl FileHeader::fileUrl(const RepositoryState& model, const QString& path) {
    return QUrl::fromLocalFile(WorktreeState::of(model).selectedPath() + QLatin1Char('/') + path);
}

void FileHeader::act(RepositoryState* model, const FileChanges& file, Control control) {
    if (!model) return;
    switch (control) {
    case Control::fold: {
        QSet<QString> collapsed = WindowPresentation::of(*model)->collapsedFiles();
        // QSet::remove returns false when the path was not in the set, so this one line toggles: a
        // folded file is taken out, any other is put in. It works on a copy, which is then set as
        // a whole.
        if (!collapsed.remove(file.path())) collapsed.insert(file.path());
        WindowPresentation::of(*model)->setCollapsedFiles(collapsed);
        break;
    }
    case Control::stage:
        ReviewOperations::of(*model).stage(file, std::nullopt);
        break;
    case Control::unstage:
        ReviewOperations::of(*model).unstage(file, std::nullopt);
        break;
    case Control::blame:
        ReviewOperations::of(*model).showFileHistory(file.path(), HistoryFileTab::blame, std::nullopt);
        break;
    case Control::history:
        ReviewOperations::of(*model).showFileHistory(file.path(), HistoryFileTab::changes, std::nullopt);
        break;
    case Control::editor:
        ReviewOperations::of(*model).openInEditor(fileUrl(*model, file.path()), editorLine(file));
        break;
    case Control::viewed:
        // The new mark is the opposite of what the model holds at this moment, not of what was
        // last painted.
        ReviewOperations::of(*model).setViewed({file}, !ReviewState::of(*model).isViewed(file));
        break;
    case Control::none:
        break;
    }
}

// Measures for the painter's device where there is one, so that the fit matches the drawing. The
// tolerance of one pixel keeps a path that fills its slot from being cut over rounding. Eliding in
// the middle keeps both the leading folders and the file name.
QString FileHeader::fittedPath(const QString& path, const QFont& font, qreal width, const QPainter* painter) {
    const QFontMetricsF metrics(font, painter ? painter->device() : nullptr);
    if (metrics.horizontalAdvance(path) <= width + 1) return path;
    // A byte that is not UTF-8 is drawn as U+FFFD, which fonts shape like any character.
    return metrics.elidedText(ByteText::shown(path), Qt::ElideMiddle, width + 1);
}

// Pass the actionsShown that the row was painted with, or the rectangle will not match the path on
// screen.
QRectF FileHeader::pathRect(const QRectF& row, bool actionsShown) const {
    return layout(row, actionsShown).path;
}

void FileHeader::paint(QPainter* painter, const QRectF& rect, const QWidget* widget, qreal actions,
                       Control hot, bool pathSelected) const {
    // The layout switches as soon as the actions begin to show, so at an opacity of 0.1 the path
    // already has its narrower room and does not creep during the fade.
    const Layout parts = layout(rect, actions > 0);
    painter->save();
    painter->fillRect(rect, Tokens::color(Color::chip, widget));
    const QColor hairline = Tokens::color(Color::hairline, widget);
    painter->fillRect(QRectF(rect.left(), rect.top(), rect.width(), 1), hairline);
    // For a QRectF the bottom is top plus height, so the last pixel row starts one above it: a row
    // from 0 to 34 gets its line at 33.
    painter->fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), hairline);
    painter->setRenderHint(QPainter::Antialiasing);

    // The chevron points right while folded and down while open.
    const QColor tertiary = Tokens::color(Color::inkTertiary, widget);
    painter->save();
    // Moving the origin to the chevron's centre makes the rotation turn it in place. As y grows
    // downwards, 90 degrees is clockwise, from right to down.
    painter->translate(parts.fold.center());
    if (!folded()) painter->rotate(90);
    Symbols::paint(painter, QRectF(-6, -6, 12, 12), QStringLiteral("chevron.right"), tertiary,
                   SymbolWeight::semibold);
    painter->restore();

    StatusBadge::paint(painter, parts.badge, file, widget);

    const QFont caption = Font::style(TextStyle::caption);
    if (const std::optional<QString> old = renamedFrom()) {
        painter->setFont(strikeFont());
        painter->setPen(tertiary);
        painter->drawText(parts.oldPath, Qt::AlignLeft | Qt::AlignVCenter,
                          fittedPath(*old, strikeFont(), parts.oldPath.width(), painter));
        Symbols::paint(painter, parts.arrow, QStringLiteral("arrow.right"), tertiary);
    }

    painter->setFont(pathFont());
    const QString path = fittedPath(file.path(), pathFont(), parts.path.width(), painter);
    if (pathSelected) {
        // The highlight covers the text as drawn, which may be elided and narrower than its slot,
        // and never reaches beyond the slot.
        const QRectF run(parts.path.left(), parts.path.top(),
                         std::min(parts.path.width(),
                                  QFontMetricsF(pathFont(), painter->device()).horizontalAdvance(path)),
                         parts.path.height());
        painter->fillRect(run, Tokens::color(Color::selectionFill, widget));
    }
    painter->setPen(Tokens::color(Color::ink, widget));
    painter->drawText(parts.path, Qt::AlignLeft | Qt::AlignVCenter, path);

    if (showsCounts()) {
        painter->setFont(caption);
        painter->setPen(Tokens::color(Color::positive, widget));
        TabularDigits::paint(painter, parts.added, Qt::AlignLeft, addedText(counts));
        painter->setPen(Tokens::color(Color::negative, widget));
        TabularDigits::paint(painter, parts.removed, Qt::AlignLeft, removedText(counts));
    }

    if (!parts.changed.isNull()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Tokens::color(Color::warningFill, widget));
        painter->drawRoundedRect(parts.changed, parts.changed.height() / 2, parts.changed.height() / 2);
        painter->setFont(captionWeighted(QFont::DemiBold, TextStyle::caption2));
        painter->setPen(Tokens::color(Color::warning, widget));
        painter->drawText(parts.changed, Qt::AlignCenter, changedText);
    }

    if (actions > 0) {
        painter->save();
        // The opacity is set inside its own save and restore, so the check box drawn afterwards is
        // not faded with the buttons.
        painter->setOpacity(actions);
        for (const Control control :
             {Control::stage, Control::unstage, Control::blame, Control::history, Control::editor}) {
            const QRectF button = controlRect(rect, control);
            if (button.isNull()) continue;
            if (control == Control::editor)
                FlatButton::paintSymbol(painter, button, QStringLiteral("square.and.pencil"), hot == control,
                                        widget);
            else
                FlatButton::paint(painter, button, buttonTitle(control), hot == control, widget);
        }
        painter->restore();
    }

    // The check box is always there; the platform style draws its box. It waits for the lines, which a
    // mark is taken from.
    QStyleOptionButton box;
    // Asked without the widget, as in layout, so that the box and the label offset agree with the
    // width reserved there.
    const qreal indicator = indicatorWidth(nullptr);
    // A style option takes whole pixels; toAlignedRect gives the smallest whole rectangle that
    // contains the exact one, so the box is not cut.
    box.rect = QRectF(parts.viewed.left(), parts.viewed.center().y() - indicator / 2, indicator, indicator)
                   .toAlignedRect();
    box.state = viewed() ? QStyle::State_On : QStyle::State_Off;
    // Until the lines are read the box is drawn disabled, does not react to hover and has a paler
    // label.
    if (file.linesRead) box.state |= QStyle::State_Enabled;
    if (hot == Control::viewed && file.linesRead) box.state |= QStyle::State_MouseOver;
    if (widget) box.palette = widget->palette();
    styleOf(widget)->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
    painter->setFont(caption);
    painter->setPen(Tokens::color(file.linesRead ? Color::ink : Color::inkTertiary, widget));
    painter->drawText(parts.viewed.adjusted(indicator + 5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      viewedText);
    painter->restore();
}

} // namespace corvask
