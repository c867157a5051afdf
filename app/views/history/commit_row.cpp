/*
 * Measures and draws one commit as a row: the graph on the left, beside it a line with the
 * subject, comparison role and refs, and a second line with agent, author, hash and age. layout()
 * works out every rectangle relative to the row's top left corner, and both paint() and
 * toolTipAt() call it, so a tooltip matches what was drawn as long as both get the same width,
 * style and age. A Style carries the fonts, their metrics and a cache of laid-out texts, which
 * makes it worth sharing between rows. A row whose index is out of range has no commit, and its
 * methods then return early with nothing.
 */
#include "app/views/history/commit_row.h"

#include "app/ui/font.h"
#include "app/ui/tokens.h"
#include "app/views/common/agent_label.h"
#include "app/views/common/ref_chip.h"
#include "app/views/history/commit_graph.h"

#include <QPainter>
#include <QPainterPath>

namespace corvask {

namespace {

constexpr qreal lineSpacing = 2;
constexpr qreal firstLineSpacing = 6;
constexpr qreal secondLineSpacing = 5;
constexpr qreal leastSubjectWidth = 96;
constexpr qreal leastAgeGap = 6;
constexpr qreal rolePadding = 6;
constexpr qreal roleHeight = 15;
constexpr qreal markerInset = 6;
constexpr qreal markerWidth = 2;

QFont withWeight(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

const QString separator = QStringLiteral("\u00b7");

// Everything but from reads as "to", so callers must first rule out between, as layout() does.
QString roleText(HistoryModel::ComparisonRole role) {
    return role == HistoryModel::ComparisonRole::from ? QStringLiteral("from") : QStringLiteral("to");
}

} // namespace

// Metrics are built from the fonts, and separatorWidth from captionMetrics. Members are
// initialised in the order the class declares them, so the fonts must stay declared before their
// metrics.
CommitRow::Style::Style(bool dark)
    : dark(dark), subject(Font::style(TextStyle::callout)), caption(Font::style(TextStyle::caption)),
      caption2(Font::style(TextStyle::caption2)),
      role(withWeight(Font::style(TextStyle::caption2), QFont::DemiBold)), hash(Font::codeSmall()),
      subjectMetrics(subject), captionMetrics(caption), caption2Metrics(caption2), roleMetrics(role),
      hashMetrics(hash), separatorWidth(captionMetrics.horizontalAdvance(separator)) {}

const QFont& CommitRow::Style::fontOf(Line line) const {
    return line == Line::subject ? subject : line == Line::caption ? caption : hash;
}

// Lays a text out once per line kind and then reuses it; the kinds have separate caches because
// the same text has another size in another font. The reference points into the hash, so use it
// before the next call, which may insert and move entries.
const QStaticText& CommitRow::Style::laidOut(Line line, const QString& text) const {
    QHash<QString, QStaticText>& texts = m_laid[int(line)];
    auto found = texts.find(text);
    if (found == texts.end()) {
        QStaticText laid(text);
        // A subject such as "<b>" must appear literally, and QStaticText would otherwise guess at
        // rich text.
        laid.setTextFormat(Qt::PlainText);
        // Prepared with the same font that draw() sets; a different font there would force a new
        // layout and make the measured size wrong.
        laid.prepare(QTransform(), fontOf(line));
        found = texts.insert(text, laid);
    }
    return *found;
}

qreal CommitRow::Style::width(Line line, const QString& text) const {
    return laidOut(line, text).size().width();
}

void CommitRow::Style::draw(QPainter* painter, Line line, const QRectF& box, const QString& text) const {
    const QStaticText& laid = laidOut(line, text);
    painter->setFont(fontOf(line));
    // drawStaticText() takes the top left corner, not a baseline. A text 14 high in a box that
    // starts at 5 and is 20 high is drawn at 5 + 3 = 8.
    painter->drawStaticText(QPointF(box.left(), box.top() + (box.height() - laid.size().height()) / 2), laid);
}

CommitRow::CommitRow(const HistoryModel& history, qsizetype index, bool muted)
    : m_history(history), m_index(index), m_muted(muted) {
    if (index >= 0 && index < history.commits().size()) m_commit = history.commits().at(index);
}

const GraphRow* CommitRow::graphRow() const {
    // The graph rows are a list of their own and may be shorter than the commits, so the index is
    // checked against them separately.
    if (m_index < 0 || m_index >= m_history.rows().size()) return nullptr;
    return &m_history.rows().at(m_index);
}

GraphLayout CommitRow::graphLayout(qreal width, const Style& style) const {
    // The room kept for text covers a minimum number of average characters, the trailing padding,
    // and 2 pixels like those layout() puts between graph and text.
    const qreal leastText =
        leastSubjectCharacters * style.subjectMetrics.averageCharWidth() + trailingPadding + 2;
    return GraphLayout(m_history.graphLanes(), width, leastText);
}

qreal CommitRow::graphWidth(qreal width, const Style& style) const {
    if (!graphRow()) return 12;
    return graphLayout(width, style).width();
}

std::optional<HistoryModel::ComparisonRole> CommitRow::role() const {
    if (!m_commit) return std::nullopt;
    return m_history.comparisonRole(m_commit->hash);
}

bool CommitRow::isMarked() const {
    if (!m_commit) return false;
    // Selected, or one end of a comparison. Rows between the ends don't count as marked; paint()
    // gives them a paler fill.
    if (m_history.selectedCommit() && m_history.selectedCommit()->hash == m_commit->hash) return true;
    const auto shown = role();
    return shown && *shown != HistoryModel::ComparisonRole::between;
}

QString CommitRow::matchQuery(const HistoryModel& history) {
    // An empty query means no highlighting, since firstMatch() finds nothing for it. This covers
    // searches whose target is not the commits.
    if (!history.isSearching() || history.searchTarget() != HistoryModel::SearchTarget::commits) return {};
    return history.query();
}

std::optional<std::pair<qsizetype, qsizetype>> CommitRow::firstMatch(const QString& text,
                                                                     const QString& query) {
    if (query.isEmpty()) return std::nullopt;
    // Gives the start and length of the first match only, ignoring case: "FIX" in "Prefix fixes"
    // yields 3 and 3.
    const qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive);
    if (at < 0) return std::nullopt;
    return std::pair{at, query.size()};
}

// Parts the row doesn't have keep an empty rectangle, which paint() tests before drawing them.
CommitRow::Layout CommitRow::layout(qreal width, const Style& style, const QString& age) const {
    Layout result;
    if (!m_commit) return result;
    const Commit& commit = *m_commit;
    result.graphWidth = graphWidth(width, style);
    const GraphRow* row = graphRow();
    // The text starts after this row's own graph width rather than that of the whole graph.
    // Without a graph row it starts at 12 + 2 = 14.
    result.textLeft = (row ? graphLayout(width, style).widthOf(*row) : result.graphWidth) + 2;
    const qreal right = width - trailingPadding;
    const qreal firstHeight = std::max<qreal>(style.subjectMetrics.height(), RefChip::height);
    const qreal secondHeight = std::max(style.captionMetrics.height(), style.hashMetrics.height());
    // Centres both lines as one block. With a height of 46, a first line of 18 and a second of 14,
    // the top is (46 - 34) / 2 = 6 and the second line starts at 26.
    const qreal top = std::round((height - (firstHeight + lineSpacing + secondHeight)) / 2);
    const qreal secondTop = top + firstHeight + lineSpacing;

    // Line 1, laid out from the trailing edge: the subject takes what the others leave.
    qreal end = right;
    // Only the first ref gets a chip; three refs show it and "+2". From a right edge of 400, a
    // count 14 wide starts at 386 and moves end to 380, where the chip then ends.
    if (commit.refs.size() > 1) {
        const QString count = QStringLiteral("+%1").arg(commit.refs.size() - 1);
        const qreal w = style.caption2Metrics.horizontalAdvance(count);
        result.more = QRectF(end - w, top, w, firstHeight);
        end -= w + firstLineSpacing;
    }
    if (!commit.refs.isEmpty()) {
        const qreal w = RefChip(commit.refs.first(), chipLength).width();
        result.chip = QRectF(end - w, top + (firstHeight - RefChip::height) / 2, w, RefChip::height);
        end -= w + firstLineSpacing;
    }
    if (const auto shown = role(); shown && *shown != HistoryModel::ComparisonRole::between) {
        const qreal w = style.roleMetrics.horizontalAdvance(roleText(*shown)) + 2 * rolePadding;
        result.role = QRectF(end - w, top + (firstHeight - roleHeight) / 2, w, roleHeight);
        end -= w + firstLineSpacing;
    }
    // The subject never gets less than leastSubjectWidth: from 60 to an end of 300 it has 240, but
    // with an end of 120 the remaining 60 is raised to 96.
    const qreal subjectWidth = std::max(leastSubjectWidth, end - result.textLeft);
    result.subject = QRectF(result.textLeft, top, subjectWidth, firstHeight);
    result.subjectText = style.width(Style::Line::subject, commit.subject) <= subjectWidth
                             ? commit.subject
                             : style.subjectMetrics.elidedText(commit.subject, Qt::ElideRight, subjectWidth);

    // Line 2: the age at the trailing edge, the rest from the leading edge.
    const qreal ageWidth = style.width(Style::Line::caption, age);
    result.age = QRectF(right - ageWidth, secondTop, ageWidth, secondHeight);
    qreal x = result.textLeft;
    const qreal dotWidth = style.separatorWidth;
    result.agentKind = commit.agent();
    if (const auto agent = result.agentKind) {
        const qreal w = AgentLabel(*agent).width(style.caption);
        result.agent = QRectF(x, secondTop, w, secondHeight);
        x += w + secondLineSpacing + dotWidth + secondLineSpacing;
    }
    const qreal hashWidth = style.width(Style::Line::hash, commit.shortHash());
    // What is left for the author once the age, the hash, a dot and the gaps have their place.
    // With the age at 300, a hash of 50, a dot of 4 and x at 60, that is 300 - 6 - 50 - 10 - 4 -
    // 60 = 170.
    const qreal authorRoom =
        result.age.left() - leastAgeGap - hashWidth - 2 * secondLineSpacing - dotWidth - x;
    // Most names fit: measured once, they need no eliding.
    qreal authorWidth = style.width(Style::Line::caption, commit.author);
    result.authorText = commit.author;
    // In a narrow row the room can be negative, so it is clamped to 0 before comparing and
    // eliding.
    if (authorWidth > std::max<qreal>(authorRoom, 0)) {
        result.authorText =
            style.captionMetrics.elidedText(commit.author, Qt::ElideRight, std::max<qreal>(authorRoom, 0));
        authorWidth = style.captionMetrics.horizontalAdvance(result.authorText);
    }
    result.author = QRectF(x, secondTop, authorWidth, secondHeight);
    // The hash follows the author's actual width, so it doesn't line up from row to row.
    x += authorWidth + secondLineSpacing + dotWidth + secondLineSpacing;
    result.hash = QRectF(x, secondTop, hashWidth, secondHeight);
    return result;
}

void CommitRow::markMatch(QPainter* painter, const QRectF& box, const QString& shown, const QString& whole,
                          const QFontMetricsF& metrics, const Style& style) const {
    if (const auto match = firstMatch(whole, matchQuery(m_history))) {
        // Only the part of the match that is shown before an ellipsis is marked.
        const qsizetype visible = shown == whole ? shown.size() : std::max<qsizetype>(shown.size() - 1, 0);
        if (match->first < visible) {
            // The search runs over the whole text and the result is cut to what shows. If "Fix the
            // parser cache" is shown as "Fix the par…", 11 characters are visible; "parser"
            // matches at 8, and min(6, 3) marks just "par".
            const qsizetype length = std::min(match->second, visible - match->first);
            // Both edges are measured from the start of the shown text, so the fill lines up with
            // the glyphs drawn from the same left edge.
            const qreal from = metrics.horizontalAdvance(shown.left(match->first));
            const qreal to = metrics.horizontalAdvance(shown.left(match->first + length));
            const QRectF fill(box.left() + from, box.center().y() - metrics.height() / 2, to - from,
                              metrics.height());
            painter->fillRect(fill, Tokens::color(Color::selectionFill, style.dark));
        }
    }
}

void CommitRow::paint(QPainter* painter, const QRectF& rect, const Style& style, bool hovering,
                      const QString& age) const {
    if (!m_commit) return;
    const Commit& commit = *m_commit;
    const bool dark = style.dark;
    const bool marked = isMarked();
    const auto shownRole = role();

    // One background at most: a marked row wins over one between the compared commits, and that
    // over hovering. The fills use rect as given, so they come before the painter is translated.
    if (marked)
        painter->fillRect(rect, Tokens::color(Color::selectionFill, dark));
    else if (shownRole == HistoryModel::ComparisonRole::between) {
        QColor fill = Tokens::color(Color::selectionFill, dark);
        fill.setAlphaF(fill.alphaF() * 0.45f);
        painter->fillRect(rect, fill);
    } else if (hovering)
        painter->fillRect(rect, Tokens::color(Color::hoverFill, dark));

    // From here to restore() the coordinates are the row's own, as layout() gives them. Pens,
    // brushes and render hints set in between don't leak into the next row, so no return may come
    // before the restore.
    painter->save();
    painter->translate(rect.topLeft());
    const Layout parts = layout(rect.width(), style, age);
    if (const GraphRow* row = graphRow())
        CommitGraph(*row, graphLayout(rect.width(), style)).draw(painter, height, dark);

    const QColor tertiary = Tokens::color(Color::inkTertiary, dark);
    // Matches are filled before their text is drawn, here and on the second line; the other way
    // round the fill would cover the glyphs.
    markMatch(painter, parts.subject, parts.subjectText, commit.subject, style.subjectMetrics, style);
    painter->setPen(Tokens::color(m_muted ? Color::inkSecondary : Color::ink, dark));
    style.draw(painter, Style::Line::subject, parts.subject, parts.subjectText);
    // A role rectangle exists only when layout() found an end of the comparison, which is why
    // shownRole can be dereferenced inside.
    if (!parts.role.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Tokens::color(Color::accent, dark));
        painter->drawRoundedRect(parts.role, parts.role.height() / 2, parts.role.height() / 2);
        painter->setFont(style.role);
        painter->setPen(Tokens::color(Color::inverseInk, dark));
        painter->drawText(parts.role, Qt::AlignCenter, roleText(*shownRole));
    }
    if (!parts.chip.isEmpty())
        RefChip(commit.refs.first(), chipLength).paint(painter, parts.chip.topLeft(), dark);
    if (!parts.more.isEmpty()) {
        painter->setFont(style.caption2);
        painter->setPen(tertiary);
        painter->drawText(parts.more, Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("+%1").arg(commit.refs.size() - 1));
    }

    // Places the dot by the same gap that layout() reserves after the agent and the author;
    // changing the spacing in one place needs the other.
    const auto dotAfter = [&](const QRectF& box) {
        painter->setPen(tertiary);
        style.draw(painter, Style::Line::caption,
                   QRectF(box.right() + secondLineSpacing, box.top(), style.separatorWidth + 1, box.height()),
                   separator);
    };
    if (!parts.agent.isEmpty()) {
        AgentLabel(*parts.agentKind)
            .paint(painter, parts.agent.topLeft(), parts.agent.height(), style.caption, dark);
        dotAfter(parts.agent);
    }
    markMatch(painter, parts.author, parts.authorText, commit.author, style.captionMetrics, style);
    painter->setPen(tertiary);
    style.draw(painter, Style::Line::caption, parts.author, parts.authorText);
    dotAfter(parts.author);
    // Only the short hash is searched, so a query longer than it marks nothing here, even when it
    // begins with these characters.
    markMatch(painter, parts.hash, commit.shortHash(), commit.shortHash(), style.hashMetrics, style);
    painter->setPen(tertiary);
    style.draw(painter, Style::Line::hash, parts.hash, commit.shortHash());
    style.draw(painter, Style::Line::caption, parts.age, age);

    // Drawn last so that the bar lies over the graph at the left edge. At a height of 46 it runs
    // from 6 to 40.
    if (marked) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Tokens::color(Color::inkSecondary, dark));
        painter->drawRoundedRect(QRectF(0, markerInset, markerWidth, height - 2 * markerInset), 1, 1);
    }
    painter->restore();
}

// The point is relative to the row's top left corner. Empty rectangles contain no point, so the
// first ref and the agent are read only when they exist; everywhere else the full subject is
// returned, even if the row shows it elided.
QString CommitRow::toolTipAt(QPointF point, qreal width, const Style& style, const QString& age) const {
    if (!m_commit) return {};
    const Layout parts = layout(width, style, age);
    if (parts.chip.contains(point)) return RefChip::toolTip(m_commit->refs.first().kind);
    if (parts.agent.contains(point)) return AgentLabel::toolTip(*parts.agentKind);
    return m_commit->subject;
}

} // namespace corvask
