#pragma once

#include "kit/git/file_diff.h"
#include "kit/syntax/syntax_token.h"

#include <QHash>
#include <QRectF>
#include <optional>

class QPainter;

namespace corvask {

struct SyntaxLanguage;

// One hunk of a commit's file: its header line, then its lines with their old and new numbers, each
// drawn by the line text with the line it is paired with as its counterpart. The pairing and the
// file's fallback language are worked out once per hunk, not per line.
class CommitHunkView {
  public:
    // Each line-number cell.
    static constexpr qreal numberWidth = 44;
    static constexpr qreal numberTrailing = 6;

    CommitHunkView(const FileDiff& file, int hunk);

    const QHash<int, int>& pairs() const { return m_pairs; }
    const SyntaxLanguage* language() const { return m_language; }
    // The text of the line paired with line `index`, or none.
    std::optional<QString> counterpart(int index) const;

    static qreal headerHeight();
    static void paintHeader(QPainter* painter, const QRectF& row, const DiffHunk& hunk, bool dark);
    // Draws line `index` (numbers, then the line text shifted by `scroll`); returns the no-newline mark's
    // rectangle, or an empty one.
    QRectF paintLine(QPainter* painter, const QRectF& row, int index, const std::optional<LineTokens>& tokens,
                     const QString& diffQuery, bool dark, qreal scroll,
                     std::pair<int, int> selected = {0, 0}) const;
    // Where a line's text starts in its row.
    static qreal textLeft();

  private:
    const DiffHunk* m_hunk;
    QHash<int, int> m_pairs;
    const SyntaxLanguage* m_language;
};

} // namespace corvask
