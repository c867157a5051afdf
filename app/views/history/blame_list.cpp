/*
 * Shows a file's blame as a painted, scrolling list: neighbouring lines of one commit form a run
 * with a note on the left, and line numbers and coloured code on the right. HistoryModel supplies
 * the data; rebuild() turns it into runs, a line-to-run table and widths, which geometry, painting
 * and mouse handling then read. Those tables must be replaced together, because line and run
 * indices point from one into the other. Clicking a note selects its commit in the model, whose
 * signal repaints the list, while dragging over code selects text by line and column.
 */
#include "app/views/history/blame_list.h"

#include "app/model/history_model.h"
#include "app/ui/font.h"
#include "app/ui/minute_ticker.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/spinner.h"
#include "app/ui/symbols.h"
#include "app/views/common/line_text.h"
#include "app/views/history/share_bar.h"
#include "kit/history/relative_time.h"
#include "kit/syntax/syntax_language.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace corvask {

namespace {

constexpr int bottomPadding = 24;
constexpr int trailingPadding = 16;
constexpr int numberTrailing = 10;
constexpr int numberTop = 2;
constexpr int linePadding = 1;
constexpr int noteLeading = 14;
constexpr int noteTrailing = 10;
constexpr int noteVertical = 3;
constexpr int noteSpacing = 1;
constexpr int ageBarWidth = 3;
constexpr int agentIconSize = 8;
constexpr int metaSpacing = 4;

int heightOf(TextStyle style) {
    return QFontMetrics(Font::style(style)).height();
}

} // namespace

// Members are initialised in the order of their declaration, whatever the order written here.
// m_language is made from m_path, which therefore has to be declared before it; `path` itself has
// been moved from by then.
BlameList::BlameList(HistoryModel& history, QString path, QWidget* parent)
    : PaintedListView(parent), m_history(history), m_path(std::move(path)),
      m_language(SyntaxLanguage::forPath(m_path)), m_shareBar(new ShareBar(viewport())) {
    setObjectName(QStringLiteral("blameList"));
    painted().setWalksRows(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The list lays its one background itself (Base is the raised colour), so nothing under it is
    // filled first, and the lines are drawn straight onto it.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    m_targetTimer.setSingleShot(true);
    connect(&m_targetTimer, &QTimer::timeout, this, [this] {
        // std::exchange empties the pending target before scrolling, so one request scrolls once.
        if (m_pendingTarget) scrollToLine(*std::exchange(m_pendingTarget, std::nullopt));
    });
    m_spinner.setInterval(80);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        // Counts 0 to 11 and starts over; at 80 ms a step, one round takes 960 ms.
        m_spinnerStep = (m_spinnerStep + 1) % 12;
        viewport()->update();
    });

    connect(&history, &HistoryModel::blameChanged, this, [this] {
        // The runs must be rebuilt first, because the scroll looks its line up in the new tables.
        rebuild();
        scheduleTargetScroll();
    });
    connect(&history, &HistoryModel::sharesChanged, this, &BlameList::rebuild);
    connect(&history, &HistoryModel::blameErrorChanged, this, [this] { viewport()->update(); });
    connect(&history, &HistoryModel::selectedCommitChanged, this, [this] { viewport()->update(); });
    connect(&history, &HistoryModel::targetLineChanged, this, [this] {
        scheduleTargetScroll();
        viewport()->update();
    });
    // Relative dates in the notes move on with the clock.
    MinuteTicker::shared().addListener();
    connect(&MinuteTicker::shared(), &MinuteTicker::ticked, this, [this] { viewport()->update(); });
    // Balances addListener() above. The signal comes from the QObject destructor, when the
    // BlameList part is already gone, so the lambda captures nothing.
    connect(this, &QObject::destroyed, [] { MinuteTicker::shared().removeListener(); });
    // Picks up a blame the model may already hold, since no signal would announce it again.
    rebuild();
}

// Groups adjacent lines only: hashes a, a, b, a give three runs starting at 0, 2 and 3. Lines
// without a hash compare equal to each other, so neighbouring uncommitted lines merge as well.
// `start` is the zero-based index of a run's first line.
QList<BlameList::Run> BlameList::runs(const QList<BlameLine>& lines) {
    QList<Run> result;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const BlameLine& line = lines[index];
        if (!result.isEmpty() && result.last().hash == line.hash)
            result.last().lines.append(line.text);
        else
            result.append({int(index), line.hash, {line.text}});
    }
    return result;
}

// Spreads the commits evenly by time between 0.25 for the oldest and 1.0 for the newest. Dates at
// 0, 100 and 200 seconds give 0.25, 0.625 and 1.0. With a single commit, or equal dates, the span
// is zero and everything gets 1.0, which also avoids dividing by zero.
QHash<QString, double> BlameList::ageWeights(const QHash<QString, Commit>& commits) {
    QHash<QString, double> weights;
    if (commits.isEmpty()) return weights;
    qint64 oldest = std::numeric_limits<qint64>::max();
    qint64 newest = std::numeric_limits<qint64>::min();
    for (const Commit& each : commits) {
        oldest = std::min(oldest, each.date.toSecsSinceEpoch());
        newest = std::max(newest, each.date.toSecsSinceEpoch());
    }
    for (auto each = commits.begin(); each != commits.end(); ++each)
        weights.insert(each.key(), newest > oldest
                                       ? 0.25 + 0.75 * double(each->date.toSecsSinceEpoch() - oldest) /
                                                    double(newest - oldest)
                                       : 1.0);
    return weights;
}

// Uncommitted lines are tinted whatever is selected; a committed run is filled only while its
// commit is the selected one.
std::optional<Color> BlameList::runFill(const std::optional<QString>& hash, const HistoryModel& history) {
    if (!hash) return Color::addedLineFill;
    const std::optional<Commit>& selected = history.selectedCommit();
    if (selected && selected->hash == *hash) return Color::selectionFill;
    return std::nullopt;
}

QString BlameList::helpText(const Commit& commit) {
    const QLocale locale;
    const QDateTime local = commit.date.toLocalTime();
    // The three values go into one arg() call, which replaces all markers in a single pass.
    // Chained calls would also replace a "%2" that happens to stand in a commit subject.
    return tr("%1\n%2, %3\nClick to pick it in the log.")
        .arg(commit.subject, commit.author,
             locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                 locale.toString(local.time(), QLocale::ShortFormat));
}

// Text as it is painted and as columns count it: a tab becomes four spaces and an empty line one
// space, so that even a blank line has a column to select. Tabs do not align to stops.
QString BlameList::displayText(const QString& text) {
    if (text.isEmpty()) return QStringLiteral(" ");
    QString display = text;
    return display.replace(QLatin1Char('\t'), QStringLiteral("    "));
}

// --- geometry ---

int BlameList::lineHeight() const {
    return QFontMetrics(Font::code()).height() + 2 * linePadding;
}

int BlameList::noteHeight(const Run& run) const {
    // Only a hash without a matching commit gets a one-line note. This has to agree with
    // paintNote(), which draws a second line for known commits and for uncommitted lines.
    const bool twoLines = commitOf(run) || !run.hash;
    return 2 * noteVertical + heightOf(TextStyle::caption) +
           (twoLines ? noteSpacing + heightOf(TextStyle::caption2) : 0);
}

// The note's height or the lines', whichever is more, and the hairline under them.
int BlameList::runHeight(const Run& run) const {
    return qMax(noteHeight(run), int(run.lines.size()) * lineHeight()) + 1;
}

// Takes the top from the run's first row, in content coordinates, which do not change with
// scrolling.
int BlameList::runTop(int runIndex) const {
    return contentRowRect(m_runs[runIndex].start).top();
}

// Takes a content position and turns it into a viewport one for rowAt(). The result is -1 where
// there is no row.
int BlameList::runIndexAt(int contentY) const {
    const int line = rowAt(QPoint(0, contentY - verticalScrollBar()->value()));
    return line < 0 ? -1 : m_runOfLine[line];
}

// One row stands for one source line, not for a run, so keyboard and accessibility go line by
// line.
int BlameList::rowCount() const {
    return int(m_runOfLine.size());
}

int BlameList::heightOfRow(int line) const {
    const Run& run = m_runs[m_runOfLine[line]];
    const int lines = int(run.lines.size());
    return lineHeight() + (line == run.start + lines - 1 ? runHeight(run) - lines * lineHeight() : 0);
}

PaintedRows::Row BlameList::row(int index) const {
    const Run& run = m_runs[m_runOfLine[index]];
    Row row;
    row.name = QStringLiteral("%1, %2").arg(index + 1).arg(run.lines[index - run.start]);
    if (const Commit* commit = commitOf(run)) {
        row.description =
            QStringList{commit->subject, commit->author,
                        RelativeTime::string(commit->date, MinuteTicker::shared().now(), QLocale())}
                .join(QStringLiteral(", "));
        const std::optional<Commit>& selected = m_history.selectedCommit();
        row.selected = selected && selected->hash == commit->hash;
    } else {
        // Used whenever commitOf() finds nothing, so a hash missing from the blame's commits is
        // described this way too.
        row.description = QStringLiteral("Not committed yet");
    }
    return row;
}

// Returns false for an index out of range and for a line without a known commit; the model is left
// alone in both cases.
bool BlameList::activateRow(int index) {
    if (index < 0 || index >= rowCount()) return false;
    const Commit* commit = commitOf(m_runs[m_runOfLine[index]]);
    if (!commit) return false;
    m_history.select(*commit);
    return true;
}

// Viewport position plus this offset gives the content position; subtracting it goes the other
// way.
QPoint BlameList::contentOffset() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// The pointer leads into the model's own blame, so use it at once and do not keep it across a
// blame change. Null means uncommitted, unknown or no blame.
const Commit* BlameList::commitOf(const Run& run) const {
    if (!run.hash || !m_history.blame()) return nullptr;
    const auto found = m_history.blame()->commits.constFind(*run.hash);
    return found == m_history.blame()->commits.constEnd() ? nullptr : &*found;
}

QRect BlameList::noteRect(int runIndex) const {
    // One pixel shorter than the run, which leaves out the hairline at its foot.
    return QRect(QPoint(0, runTop(runIndex)) - contentOffset(),
                 QSize(noteWidth, runHeight(m_runs[runIndex]) - 1));
}

// Takes a line number counted from 1 and answers in viewport coordinates; a number outside the
// file gives a null rectangle, which scrollToLine() tests for. The height is one text line even
// where the row is taller.
QRect BlameList::lineRect(int number) const {
    const int index = number - 1;
    if (index < 0 || index >= m_runOfLine.size()) return {};
    const int top = contentRowRect(index).top();
    // Reaches the right edge at any scroll position: a viewport of 600 scrolled by 50 needs at
    // least 650.
    const int width = qMax(viewport()->width() + horizontalScrollBar()->value(),
                           noteWidth + numberWidth + m_widestLine + trailingPadding);
    return QRect(QPoint(noteWidth, top) - contentOffset(), QSize(width - noteWidth, lineHeight()));
}

void BlameList::rebuild() {
    const std::optional<Blame>& blame = m_history.blame();
    m_shareBar->setVisible(blame.has_value());
    m_runs = blame ? runs(blame->lines) : QList<Run>();
    m_weights = blame ? ageWeights(blame->commits) : QHash<QString, double>();
    m_shareBar->setShares(m_history.shares(), blame ? int(blame->lines.size()) : 0);
    // Without a blame the bar collapses to height 0. This has to come before the content margins
    // are set, as they reserve exactly this height.
    m_shareBar->resize(m_shareBar->width(), blame ? m_shareBar->sizeHint().height() : 0);

    m_runOfLine.clear();
    int widestText = 0;
    for (qsizetype index = 0; index < m_runs.size(); ++index) {
        for (const QString& line : m_runs[index].lines) {
            m_runOfLine.append(int(index));
            // Each tab is already counted once in size(), so 3 more make the four columns of
            // displayText(): "\tab" counts 3 + 3 = 6.
            widestText = qMax(widestText, int(line.size() + 3 * line.count(QLatin1Char('\t'))));
        }
    }
    m_widestLine = int(std::ceil(widestText * Font::codeCharacterWidth()));
    // Selection and hover hold indices into the old lines and runs, which could lie past the end
    // of the new ones. A change of shares comes through here too and so clears the selection as
    // well.
    m_anchor.reset();
    m_cursor.reset();
    m_hovered = -1;
    // The share bar stands above the lines and scrolls with them.
    setContentMargins(QMargins(0, m_shareBar->height(), 0, blame ? bottomPadding : 0));
    rowsChanged();
    layoutContent();
}

void BlameList::layoutContent() {
    const QSize visible = viewport()->size();
    const int contentWidth = noteWidth + numberWidth + m_widestLine + trailingPadding;
    setScrollStep(lineHeight());
    // The range is only what does not fit: content 900 wide in a viewport of 600 scrolls from 0 to
    // 300, and a narrower content not at all.
    horizontalScrollBar()->setRange(0, m_history.blame() ? qMax(0, contentWidth - visible.width()) : 0);
    horizontalScrollBar()->setPageStep(visible.width());
    horizontalScrollBar()->setSingleStep(int(Font::codeCharacterWidth()) * 4);
    placeShareBar();
    const bool loading = !m_history.blame() && !m_history.blameError();
    // A hidden list does not start the timer; showEvent() runs this again once the list appears.
    if (loading && isVisible() && !m_spinner.isActive()) m_spinner.start();
    if (!loading) m_spinner.stop();
}

void BlameList::placeShareBar() {
    // As wide as the visible area, so long lines do not widen it; it scrolls up with the rows.
    m_shareBar->setGeometry(0, -verticalScrollBar()->value(), viewport()->width(), m_shareBar->height());
}

// --- the target line ---

void BlameList::scheduleTargetScroll() {
    // A wait cut short still brings its own line into view before the next one starts.
    if (m_targetTimer.isActive()) {
        m_targetTimer.stop();
        // Clears the old request before scrolling to it, so the new one can take its place below.
        if (m_pendingTarget) scrollToLine(*std::exchange(m_pendingTarget, std::nullopt));
    }
    // Gives up quietly while the target, the blame or visibility is missing. Both blameChanged and
    // showEvent() call in again, so a target set too early is still reached.
    if (!m_history.targetLine() || !m_history.blame() || !isVisible()) return;
    m_pendingTarget = m_history.targetLine();
    m_targetTimer.start(targetDelayMs);
}

void BlameList::scrollToLine(int number) {
    const QRect line = lineRect(number);
    if (line.isNull()) return;
    // lineRect() answers relative to the viewport, so the scroll value is added to get back to
    // content coordinates.
    const int contentMiddle = line.center().y() + verticalScrollBar()->value();
    // Puts the line in the middle; near the ends of the file the scroll bar limits the value to
    // its range.
    verticalScrollBar()->setValue(contentMiddle - viewport()->height() / 2);
}

// --- painting ---

void BlameList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    // Without a blame there are no rows to draw: an error is shown as wrapped text, anything else
    // as the spinner.
    if (!m_history.blame()) {
        if (const std::optional<QString>& error = m_history.blameError()) {
            painter.setFont(Font::style(TextStyle::callout));
            painter.setPen(Tokens::color(Color::inkTertiary, this));
            painter.drawText(viewport()->rect().adjusted(20, 20, -20, -20),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *error);
            return;
        }
        const QPointF centre = QRectF(viewport()->rect()).center();
        Spinner::paint(painter, QRectF(centre - QPointF(9, 9), QSizeF(18, 18)), m_spinnerStep,
                       Tokens::color(Color::inkSecondary, this));
        return;
    }

    const QPoint offset = contentOffset();
    const int contentWidth =
        qMax(viewport()->width() + offset.x(), noteWidth + numberWidth + m_widestLine + trailingPadding);
    const int bottom = offset.y() + viewport()->height();
    // Starts at the run under the top edge and stops at the first one below the viewport. At the
    // very top that edge can lie on the share bar, where runIndexAt() gives -1, hence the lower
    // bound of 0.
    for (int run = qMax(0, runIndexAt(offset.y())); run < m_runs.size() && runTop(run) < bottom; ++run) {
        const QRect row(QPoint(0, runTop(run)) - offset, QSize(contentWidth, runHeight(m_runs[run])));
        if (const std::optional<Color> fill = runFill(m_runs[run].hash, m_history))
            painter.fillRect(row, Tokens::color(*fill, this));
        paintNote(painter, run, QRect(row.topLeft(), QSize(noteWidth, row.height() - 1)));
        const int first = qMax(0, (offset.y() - runTop(run)) / lineHeight());
        for (int k = first; k < m_runs[run].lines.size(); ++k) {
            const int line = m_runs[run].start + k;
            const QRect rect = rowRect(line);
            if (rect.top() >= viewport()->height()) break;
            paintRow(painter, line, rect);
        }
        // Drawn on the last pixel row of the run, which the note's rectangle leaves free.
        painter.fillRect(QRect(row.left(), row.bottom(), row.width(), 1),
                         Tokens::color(Color::hairline, this));
    }
}

void BlameList::paintNote(QPainter& painter, int runIndex, const QRect& rect) const {
    const Run& run = m_runs[runIndex];
    const Commit* commit = commitOf(run);
    // Only notes with a known commit light up, the same ones that react to a click.
    if (commit && m_hovered == runIndex) painter.fillRect(rect, Tokens::color(Color::hoverFill, this));

    QColor bar = Tokens::color(Color::inkSecondary, this);
    // The weight scales the bar's opacity, so older commits look fainter. Uncommitted lines and
    // hashes without a weight keep full strength.
    bar.setAlphaF(float(bar.alphaF() * (run.hash ? m_weights.value(*run.hash, 1.0) : 1.0)));
    painter.fillRect(QRect(rect.left(), rect.top(), ageBarWidth, rect.height()), bar);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), Tokens::color(Color::hairline, this));

    const int textWidth = noteWidth - noteLeading - noteTrailing;
    const QFont caption = Font::style(TextStyle::caption);
    const QFont caption2 = Font::style(TextStyle::caption2);
    const QFontMetrics first(caption);
    const QFontMetrics second(caption2);
    int x = rect.left() + noteLeading;
    const int firstTop = rect.top() + noteVertical;
    // Text is placed by its baseline, so the second line needs its own font's ascent on top of the
    // first line's height.
    const int secondBaseline = firstTop + first.height() + noteSpacing + second.ascent();

    painter.setFont(caption);
    if (!commit) {
        painter.setPen(Tokens::color(run.hash ? Color::inkTertiary : Color::accent, this));
        painter.drawText(x, firstTop + first.ascent(),
                         run.hash ? tr("Unknown commit") : tr("Not committed yet"));
        if (!run.hash) {
            painter.setFont(caption2);
            painter.setPen(Tokens::color(Color::inkTertiary, this));
            painter.drawText(x, secondBaseline, tr("In the working tree"));
        }
        return;
    }
    painter.setPen(Tokens::color(Color::ink, this));
    painter.drawText(x, firstTop + first.ascent(),
                     first.elidedText(commit->subject, Qt::ElideRight, textWidth));

    painter.setFont(caption2);
    const int limit = rect.left() + noteLeading + textWidth;
    // Draws one piece of the second line and moves x behind it. Each piece is shortened to the
    // room left before `limit`; once that is used up, the width passed is 0 rather than negative.
    auto drawPiece = [&](const QString& text, Color color) {
        painter.setPen(Tokens::color(color, this));
        const QString shown = second.elidedText(text, Qt::ElideRight, qMax(0, limit - x));
        painter.drawText(x, secondBaseline, shown);
        x += second.horizontalAdvance(shown) + metaSpacing;
    };
    if (const std::optional<CommitAgent> agent = commit->agent()) {
        const bool claude = *agent == CommitAgent::claude;
        const QPixmap icon = Symbols::pixmap(
            claude ? QStringLiteral("sparkle") : QStringLiteral("chevron.left.forwardslash.chevron.right"),
            Tokens::color(claude ? Color::warning : Color::working, this), agentIconSize,
            painter.device()->devicePixelRatioF(), SymbolWeight::semibold);
        // Half the font height below the top of the second line: baseline 40, ascent 10 and height
        // 13 give 30 + 6 = 36, so the 8-pixel icon starts at 32.
        const int middle = secondBaseline - second.ascent() + second.height() / 2;
        painter.drawPixmap(x, middle - agentIconSize / 2, icon);
        x += agentIconSize + metaSpacing;
        drawPiece(claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex"), Color::inkSecondary);
    } else {
        drawPiece(commit->author, Color::inkTertiary);
    }
    drawPiece(QStringLiteral("\u00b7"), Color::inkTertiary);
    drawPiece(RelativeTime::string(commit->date, MinuteTicker::shared().now(), QLocale()),
              Color::inkTertiary);
}

// Paints in layers: target line fill, number, selection, then code, so that fills never cover the
// text they belong to.
void BlameList::paintRow(QPainter& painter, int lineIndex, const QRect&) {
    // The row reaches down to the bottom of its run's note; the line is one line high.
    const int number = lineIndex + 1;
    const QRect rect = lineRect(number);
    if (m_history.targetLine() == number) painter.fillRect(rect, Tokens::color(Color::pickedLineFill, this));

    const QFont small = Font::codeSmall();
    painter.setFont(small);
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    painter.drawText(QRect(rect.left(), rect.top() + linePadding + numberTop, numberWidth - numberTrailing,
                           rect.height() - linePadding - numberTop),
                     Qt::AlignRight | Qt::AlignTop, QString::number(number));

    const Run& run = m_runs[m_runOfLine[lineIndex]];
    const QString text = displayText(run.lines[lineIndex - run.start]);
    const QFont code = Font::code();
    const QFontMetricsF metrics(code);
    const qreal left = rect.left() + numberWidth;
    const qreal baseline = rect.top() + linePadding + metrics.ascent();

    // Equal ends mean a plain click and no selection. minmax puts the ends in order, so dragging
    // upwards works like dragging downwards.
    if (m_anchor && m_cursor && *m_anchor != *m_cursor) {
        const auto [from, to] = std::minmax(*m_anchor, *m_cursor);
        if (lineIndex >= from.line && lineIndex <= to.line) {
            // The first line starts at its column and the last ends at its own; lines between are
            // covered whole. Columns are capped at the text's length.
            const int start = lineIndex == from.line ? qMin(from.column, int(text.size())) : 0;
            const int end = lineIndex == to.line ? qMin(to.column, int(text.size())) : int(text.size());
            const qreal x0 = left + metrics.horizontalAdvance(text.left(start));
            // A line the selection runs past gets one more character of fill, which shows that its
            // line break is included.
            const qreal x1 = lineIndex == to.line
                                 ? left + metrics.horizontalAdvance(text.left(end))
                                 : left + metrics.horizontalAdvance(text) + metrics.averageCharWidth();
            painter.fillRect(QRectF(x0, rect.top(), x1 - x0, rect.height()),
                             Tokens::color(Color::selectionFill, this));
        }
    }

    painter.setFont(code);
    QList<Color> colors(text.size(), Color::ink);
    if (m_language)
        for (const SyntaxToken& token : m_language->tokens(text))
            std::fill(colors.begin() + qBound(0, token.range.lowerBound, int(text.size())),
                      colors.begin() + qBound(0, token.range.upperBound, int(text.size())),
                      LineText::color(token.kind));
    qreal x = left;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start + 1;
        // Characters of one colour in a row are drawn in one call: ink, ink, accent makes two
        // pieces.
        while (end < text.size() && colors[end] == colors[start])
            ++end;
        const QString piece = text.mid(start, end - start);
        painter.setPen(Tokens::color(colors[start], this));
        painter.drawText(QPointF(x, baseline), piece);
        x += metrics.horizontalAdvance(piece);
        start = end;
    }
}

// --- events ---

void BlameList::resizeEvent(QResizeEvent* event) {
    PaintedListView::resizeEvent(event);
    layoutContent();
}

void BlameList::scrollContentsBy(int dx, int dy) {
    PaintedListView::scrollContentsBy(dx, dy);
    // The share bar is a child widget, not painted content, so it has to be moved along by hand.
    placeShareBar();
}

void BlameList::showEvent(QShowEvent* event) {
    PaintedListView::showEvent(event);
    // Scroll ranges and the spinner are settled before a target scroll is scheduled.
    layoutContent();
    scheduleTargetScroll();
}

// Finds the text position nearest to a point. Points above the first run or below the last go to
// the nearest run, so a drag may leave the text and still extend the selection. Only an empty list
// gives no position.
std::optional<BlameList::Position> BlameList::positionAt(const QPoint& viewportPoint) const {
    if (m_runs.isEmpty()) return std::nullopt;
    const QPoint point = viewportPoint + contentOffset();
    int run = runIndexAt(point.y());
    if (run < 0) run = point.y() < runTop(0) ? 0 : int(m_runs.size()) - 1;
    const Run& found = m_runs[run];
    // Beside a note taller than its lines, the space under the last line counts as that line.
    const int k = qBound(0, (point.y() - runTop(run)) / lineHeight(), int(found.lines.size()) - 1);
    const QString text = displayText(found.lines[k]);
    const double column = (point.x() - noteWidth - numberWidth) / Font::codeCharacterWidth();
    // Rounds to the nearest gap between characters: 13 pixels into text with characters 8 wide is
    // 1.625, so column 2.
    return Position{found.start + k, qBound(0, int(std::lround(column)), int(text.size()))};
}

void BlameList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return PaintedListView::mousePressEvent(event);
    const QPoint point = event->position().toPoint() + contentOffset();
    // Compared in content coordinates, because the notes scroll sideways together with the code.
    if (point.x() < noteWidth) {
        const int run = runIndexAt(point.y());
        // The hairline under a run is not part of its note, so a click on it selects nothing.
        if (run >= 0 && point.y() < runTop(run) + runHeight(m_runs[run]) - 1)
            if (const Commit* commit = commitOf(m_runs[run])) m_history.select(*commit);
        return;
    }
    // Both ends start at the same place, which drops the earlier selection until the mouse moves.
    m_anchor = m_cursor = positionAt(event->position().toPoint());
    viewport()->update();
}

void BlameList::mouseMoveEvent(QMouseEvent* event) {
    // While a text drag is under way, hover and cursor shape stay as they are.
    if ((event->buttons() & Qt::LeftButton) && m_anchor) {
        m_cursor = positionAt(event->position().toPoint());
        viewport()->update();
        return;
    }
    const QPoint point = event->position().toPoint() + contentOffset();
    const int run = point.x() < noteWidth ? runIndexAt(point.y()) : -1;
    viewport()->setCursor(point.x() < noteWidth ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (run != m_hovered) {
        m_hovered = run;
        viewport()->update();
    }
}

void BlameList::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click picks the whole line.
    const std::optional<Position> at = positionAt(event->position().toPoint());
    // positionAt() also answers for points over the notes, so those are ruled out here.
    if (!at || event->position().x() + contentOffset().x() < noteWidth) return;
    const Run& run = m_runs[m_runOfLine[at->line]];
    m_anchor = Position{at->line, 0};
    m_cursor = Position{at->line, int(displayText(run.lines[at->line - run.start]).size())};
    viewport()->update();
}

void BlameList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // With nothing selected the clipboard keeps its content, though the key still counts as
        // handled.
        if (const QString text = selectedText(); !text.isEmpty()) QApplication::clipboard()->setText(text);
        return;
    }
    if (event->matches(QKeySequence::SelectAll) && !m_runOfLine.isEmpty()) {
        const Run& last = m_runs.last();
        m_anchor = Position{0, 0};
        // The end is the last line's displayed length, so the whole file is covered up to its
        // final column.
        m_cursor = Position{int(m_runOfLine.size()) - 1, int(displayText(last.lines.last()).size())};
        viewport()->update();
        return;
    }
    PaintedListView::keyPressEvent(event);
}

// Copies the displayed text, so a tab arrives as four spaces. Both ends use the same columns as
// the painted selection, and lines are joined without a trailing line break.
QString BlameList::selectedText() const {
    if (!m_anchor || !m_cursor || *m_anchor == *m_cursor) return {};
    const auto [from, to] = std::minmax(*m_anchor, *m_cursor);
    QStringList lines;
    for (int index = from.line; index <= to.line; ++index) {
        const Run& run = m_runs[m_runOfLine[index]];
        const QString& raw = run.lines[index - run.start];
        // The single space that stands for an empty line on screen is left out here, so blank
        // lines are copied blank.
        const QString text = raw.isEmpty() ? QString() : displayText(raw);
        const int start = index == from.line ? qMin(from.column, int(text.size())) : 0;
        const int end = index == to.line ? qMin(to.column, int(text.size())) : int(text.size());
        lines << text.mid(start, end - start);
    }
    return lines.join(QLatin1Char('\n'));
}

bool BlameList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPoint point = help->pos() + contentOffset();
        const int run = point.x() < noteWidth ? runIndexAt(point.y()) : -1;
        const Commit* commit = run >= 0 ? commitOf(m_runs[run]) : nullptr;
        if (!commit) {
            QToolTip::hideText();
            return true;
        }
        // Passing the note's rectangle lets Qt hide the tip as soon as the mouse leaves that note.
        QToolTip::showText(help->globalPos(), plainToolTip(helpText(*commit)), viewport(), noteRect(run));
        return true;
    }
    // No further mouse move arrives once the pointer is outside, so the hover fill would otherwise
    // stay behind.
    if (event->type() == QEvent::Leave && m_hovered != -1) {
        m_hovered = -1;
        viewport()->update();
    }
    return PaintedListView::viewportEvent(event);
}

} // namespace corvask
