#pragma once

#include "app/model/history_model.h"
#include "app/views/history/graph_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRectF>
#include <QStaticText>
#include <optional>

class QPainter;

namespace corvask {

// Draws one commit of the log: the graph slice at its leading edge, then the subject with the
// comparison role and the first decoration, and a second line with the agent, author, short hash and
// age. Marks the selected commit and a comparison's commits, and the first match of a commit search.
// Reads only its own entries of the history's commits and rows; creates nothing that outlives a paint.
class CommitRow {
  public:
    static constexpr int height = 46;
    static constexpr qreal trailingPadding = 10;
    static constexpr int chipLength = 22;

    // The fonts and metrics of the rows, made once per paint of the list.
    struct Style {
        explicit Style(bool dark);
        bool dark;
        QFont subject;
        QFont caption;
        QFont caption2;
        QFont role;
        QFont hash;
        QFontMetricsF subjectMetrics;
        QFontMetricsF captionMetrics;
        QFontMetricsF caption2Metrics;
        QFontMetricsF roleMetrics;
        QFontMetricsF hashMetrics;
        qreal separatorWidth; // the dot between the second line's parts

        // A text's width in the subject's, the caption's or the hash's font, and the text drawn left
        // and centred in a box. Laying text out is most of a row's cost, so each text is laid out once
        // a paint: for its width and its drawing alike, and once for a screen's repeated ages,
        // authors and dots.
        enum class Line { subject, caption, hash };
        qreal width(Line line, const QString& text) const;
        void draw(QPainter* painter, Line line, const QRectF& box, const QString& text) const;

      private:
        const QStaticText& laidOut(Line line, const QString& text) const;
        mutable QHash<QString, QStaticText> m_laid[3];
        const QFont& fontOf(Line line) const;
    };

    // Where each part of the row goes, in the row's coordinates; absent parts have empty rectangles.
    struct Layout {
        qreal graphWidth = 0;
        // After the row's own rightmost line, where that leaves the text more room than the graph.
        qreal textLeft = 0;
        QRectF subject;
        QString subjectText; // cut to its rectangle
        QRectF role;
        QRectF chip;
        QRectF more;
        QRectF agent;
        std::optional<CommitAgent> agentKind;
        QRectF author;
        QString authorText;
        QRectF hash;
        QRectF age;
    };

    CommitRow(const HistoryModel& history, qsizetype index, bool muted);

    // The index names a loaded commit; a row that does not draws nothing.
    bool isValid() const { return m_commit.has_value(); }
    const Commit& commit() const { return *m_commit; }
    // The graph row of the commit, or none while the log has no graph (a search, a file's history).
    const GraphRow* graphRow() const;
    // Characters of a subject the graph leaves room for, where it can.
    static constexpr int leastSubjectCharacters = 40;
    // The graph's lanes in a row of that width.
    GraphLayout graphLayout(qreal width, const Style& style) const;
    // 12 without a graph row; else the whole graph's width, the same for every row of that width, at
    // most about a third of it.
    qreal graphWidth(qreal width, const Style& style) const;
    bool isMarked() const;
    std::optional<HistoryModel::ComparisonRole> role() const;

    // The query a commit search marks, as typed; empty otherwise.
    static QString matchQuery(const HistoryModel& history);
    // Where the query first occurs in the text, ignoring case: start and length.
    static std::optional<std::pair<qsizetype, qsizetype>> firstMatch(const QString& text,
                                                                     const QString& query);

    Layout layout(qreal width, const Style& style, const QString& age) const;
    // Draws the row into `rect` (its top-left corner is the row's origin).
    void paint(QPainter* painter, const QRectF& rect, const Style& style, bool hovering,
               const QString& age) const;
    // The help text at a point of the row: a chip's or the agent's, else the whole subject.
    QString toolTipAt(QPointF point, qreal width, const Style& style, const QString& age) const;

  private:
    // The search's match in the shown text, filled behind it.
    void markMatch(QPainter* painter, const QRectF& box, const QString& shown, const QString& whole,
                   const QFontMetricsF& metrics, const Style& style) const;

    const HistoryModel& m_history;
    qsizetype m_index;
    bool m_muted;
    std::optional<Commit> m_commit;
};

} // namespace corvask
