#pragma once

#include "kit/git/diff_line.h"
#include "kit/syntax/syntax_token.h"

#include <QList>
#include <QString>
#include <QTextLayout>
#include <optional>

class QPainter;
class QRectF;

namespace corvask {

struct SyntaxLanguage;

// One diff line as the diff views draw it: the kind sign in a narrow leading cell, then the text with
// tabs as four spaces, coloured by its syntax tokens (else by the keyword scanner of its language),
// the find query's matches marked, else the words that differ from its counterpart, and a mark when
// the file ends without a newline. Pure and stateless; the views call it for each visible line.
namespace CommitLineText {

// The leading cell that holds the kind sign.
constexpr qreal markerWidth = 18;
// Free space above and below the text.
constexpr qreal inset = 1;

// The fields a line is drawn from.
struct Line {
    const DiffLine* line = nullptr;
    std::optional<QString> counterpart;
    const SyntaxLanguage* language = nullptr;
    std::optional<LineTokens> tokens;
};

// The text as shown: every tab as four spaces, an empty text as one space.
QString displayText(const QString& text);

// The display text and its colour runs in UTF-16 offsets: foreground runs first (syntax), then
// background runs (find matches, or else word changes). `dark` picks the colour tokens.
struct Styled {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};
Styled styledText(const Line& line, const QString& diffQuery, bool dark);

// The UTF-16 ranges of the query's case-insensitive occurrences in the text, left to right, apart.
QList<std::pair<int, int>> matches(const QString& text, const QString& query);

// The height of one line in the code font, insets included.
qreal height();

// Draws the line into `rect` (from the marker cell on), its text shifted left by `scroll` pixels and
// clipped to the text area, with the UTF-16 range `selected` of the display text marked as selected.
// `dark` picks the colours. Returns the rectangle of the no-newline mark, or an empty one when the
// line has none.
QRectF paint(QPainter* painter, const QRectF& rect, const Line& line, const QString& diffQuery, bool dark,
             qreal scroll = 0, std::pair<int, int> selected = {0, 0});

// The UTF-16 offset in the display text nearest to `x` pixels from the start of the text.
int offsetAt(const QString& text, qreal x);

// The help text of the no-newline mark.
QString noNewlineHelp();

} // namespace CommitLineText

} // namespace corvask
