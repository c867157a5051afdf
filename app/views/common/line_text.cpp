/*
 * Turns a diff line into what a view shows or speaks: text with its tabs expanded, a sign,
 * colours, and runs of styling. buildRuns brings these together: it lays syntax colours and
 * background fills on two separate layers, one entry per UTF-16 unit of the expanded text, and
 * then joins equal neighbours into runs. Positions in the result therefore refer to the expanded
 * text, not to the line as read.
 */
#include "app/views/common/line_text.h"

#include "kit/git/diff_syntax.h"
#include "kit/git/inline_change.h"
#include "kit/syntax/grapheme_clusters.h"
#include "kit/syntax/syntax_language.h"

#include <algorithm>
#include <vector>

namespace corvask::LineText {

namespace {

// Marks a unit without a colour. Colours share the same qint8, so those used here must have values
// from 0 to 127.
constexpr qint8 none = -1;

// Where each character of the text starts in UTF-16, with the text's length last.
class Characters {
  public:
    explicit Characters(QStringView text) : length(int(text.size())) {
        // In ASCII text a character is one unit, so the table stays empty and an index is its own
        // offset. For an emoji of two units followed by "a" the table is 0, 2, 3, and character 1
        // starts at 2.
        if (!GraphemeClusters::isAscii(text)) starts = GraphemeClusters::boundaries(text);
    }
    // The UTF-16 offset of character `index`, clamped to the text.
    int offset(int index) const {
        if (starts.empty()) return std::clamp(index, 0, length);
        // A negative index is raised to 0 before it becomes unsigned, as it would otherwise turn
        // huge and be clamped to the end of the text.
        return starts[std::clamp<size_t>(std::max(index, 0), 0, starts.size() - 1)];
    }

  private:
    int length;
    std::vector<int> starts;
};

// Clips the range to the layer, and a later call overwrites an earlier one where they overlap. An
// empty or reversed range paints nothing.
void paint(std::vector<qint8>& layer, int from, int to, qint8 value) {
    for (int i = std::max(from, 0); i < std::min<int>(to, int(layer.size())); ++i)
        layer[size_t(i)] = value;
}

} // namespace

QString displayText(QStringView text) {
    // An empty line becomes one space, so the result has at least one character.
    if (text.isEmpty()) return QStringLiteral(" ");
    if (!text.contains(u'\t')) return text.toString();
    QString out;
    // Each tab adds three units: a tab and "a" take 2 + 3 = 5. A tab becomes four spaces whatever
    // its column, and buildRuns relies on tabWidth meaning the same.
    out.reserve(text.size() + 3 * text.count(u'\t'));
    for (const QChar c : text) {
        if (c == u'\t')
            out += QLatin1String("    ");
        else
            out += c;
    }
    return out;
}

// An unchanged line reads like "old 3, new 4, unchanged: text"; a number the line does not have is
// left out.
QString spoken(const DiffLine& line) {
    QStringList parts;
    if (line.oldNumber) parts.append(QStringLiteral("old %1").arg(*line.oldNumber));
    if (line.newNumber) parts.append(QStringLiteral("new %1").arg(*line.newNumber));
    QString kind = QStringLiteral("unchanged");
    if (line.kind == DiffLine::Kind::added) kind = QStringLiteral("added");
    if (line.kind == DiffLine::Kind::removed) kind = QStringLiteral("removed");
    parts.append(kind + QStringLiteral(": ") + line.text);
    return parts.join(QStringLiteral(", "));
}

QString sign(DiffLine::Kind kind) {
    switch (kind) {
    case DiffLine::Kind::added:
        return QStringLiteral("+");
    case DiffLine::Kind::removed:
        return QStringLiteral("\u2212");
    case DiffLine::Kind::context:
        break;
    }
    return QStringLiteral(" ");
}

Color signColor(DiffLine::Kind kind) {
    switch (kind) {
    case DiffLine::Kind::added:
        return Color::positive;
    case DiffLine::Kind::removed:
        return Color::negative;
    case DiffLine::Kind::context:
        break;
    }
    return Color::inkTertiary;
}

Color color(SyntaxToken::Kind kind) {
    switch (kind) {
    case SyntaxToken::Kind::keyword:
        return Color::syntaxKeyword;
    case SyntaxToken::Kind::string:
        return Color::syntaxString;
    case SyntaxToken::Kind::comment:
        return Color::inkTertiary;
    case SyntaxToken::Kind::number:
        return Color::syntaxNumber;
    case SyntaxToken::Kind::type:
        return Color::syntaxType;
    case SyntaxToken::Kind::function:
        return Color::syntaxFunction;
    case SyntaxToken::Kind::property:
        return Color::syntaxProperty;
    }
    return Color::ink;
}

StyledText buildRuns(const DiffLine& line, const std::optional<QString>& counterpart,
                     const SyntaxLanguage* language, const std::optional<LineTokens>& tokens,
                     const QString& query) {
    StyledText styled;
    styled.text = displayText(line.text);
    const QString& text = styled.text;
    const auto size = size_t(text.size());
    std::vector<qint8> foreground(size, none);
    std::vector<qint8> background(size, none);
    std::optional<Characters> characters;
    auto character = [&](int index) {
        // The boundaries are worked out on first use and then kept, so a line with no tokens and
        // no changed words skips that cost.
        if (!characters) characters.emplace(text);
        return characters->offset(index);
    };

    LineTokens syntax;
    // Ready tokens count in the line as read and must be shifted for its tabs. Tokens made here
    // come from the expanded text and fit as they are.
    if (tokens)
        syntax = DiffSyntax::expandingTabs(*tokens, line.text, tabWidth);
    else if (language)
        syntax = language->tokens(text);
    for (const SyntaxToken& token : syntax)
        paint(foreground, character(token.range.lowerBound), character(token.range.upperBound),
              qint8(color(token.kind)));

    bool matched = false;
    // An empty query would match without moving forward, and the loop below would not end.
    if (!query.isEmpty()) {
        for (qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(query, at + query.size(), Qt::CaseInsensitive)) {
            matched = true;
            // indexOf already counts in UTF-16 units, so these positions skip the conversion that
            // tokens and changed words need.
            paint(background, int(at), int(at + query.size()), qint8(Color::findMatchFill));
        }
    }
    // Changed words are filled only when the search found nothing in this line, so the two fills
    // do not mix on one background.
    if (!matched && counterpart && line.kind != DiffLine::Kind::context) {
        const Color fill = line.kind == DiffLine::Kind::added ? Color::addedWordFill : Color::removedWordFill;
        // Both sides are compared with their tabs expanded, so the ranges fit the text that is
        // drawn.
        for (const InlineChange::Range& range : InlineChange::ranges(text, displayText(*counterpart)))
            paint(background, character(range.lowerBound), character(range.upperBound), qint8(fill));
    }

    // A run ends where either layer changes. A keyword over units 0 to 4 and a match over 3 to 6
    // give three runs: start 0 length 3 with the foreground, start 3 length 2 with both, start 5
    // length 2 with the background. Units without a colour in either layer get no run.
    for (size_t i = 0; i < size;) {
        size_t end = i + 1;
        while (end < size && foreground[end] == foreground[i] && background[end] == background[i])
            ++end;
        if (foreground[i] != none || background[i] != none) {
            StyledRun run{int(i), int(end - i), std::nullopt, std::nullopt};
            if (foreground[i] != none) run.foreground = Color(foreground[i]);
            if (background[i] != none) run.background = Color(background[i]);
            styled.runs.append(run);
        }
        i = end;
    }
    return styled;
}

} // namespace corvask::LineText
