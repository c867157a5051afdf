/*
 * Turns a conflicted file into a flat list of rows once, then measures a row on demand for a given
 * width. The constructor walks the text's pieces, folding common lines and spreading each hunk
 * over edges, side labels, code lines and a choices row. layout gives a row's height and the
 * places of its controls, in the order that headerControls or choiceControls lists them, so rects
 * and controls pair up by index. The wording, the buttons and the folding come from ConflictView.
 */
#include "app/views/review/conflict_rows.h"

#include "app/ui/font.h"
#include "app/views/common/line_text.h"
#include "app/views/review/wrapped_line_heights.h"

#include <QFontMetrics>

#include <algorithm>

namespace corvask {

namespace {

constexpr int horizontalPadding = 14;
constexpr int headerPadding = 8;
constexpr int controlHeight = 22;
constexpr int controlGap = 8;
constexpr int menuWidth = 26;
constexpr int symbolSize = 12;
constexpr int codeLeading = 18;
constexpr int codeTrailing = 14;

// Menus have a fixed width and no title to measure. Mark Resolved is measured in its heavier
// weight, since the normal one could come out too narrow. A title 60 wide gives a control of 76.
int controlWidth(const ConflictRows::Control& control) {
    if (control.kind == ConflictRows::Control::Kind::menu) return menuWidth;
    QFont font = Font::style(TextStyle::caption);
    if (control.kind == ConflictRows::Control::Kind::markResolved) font.setWeight(QFont::DemiBold);
    return QFontMetrics(font).horizontalAdvance(control.title) + 16;
}

// Lays the controls out in one row from `x`, centred on `middle`.
QList<QRect> inRow(const QList<ConflictRows::Control>& controls, int x, int middle) {
    QList<QRect> rects;
    for (const ConflictRows::Control& control : controls) {
        const int width = controlWidth(control);
        // In a header 38 high the middle is 19, so the top is 19 - 11 = 8, the same as the header
        // padding.
        rects.append(QRect(x, middle - controlHeight / 2, width, controlHeight));
        x += width + controlGap;
    }
    return rects;
}

// Lays the controls out in rows from (`x`, `top`), starting a new row where one would pass `right`;
// gives the bottom of the last row. A control wider than the whole row is narrowed to it (its title is
// elided where it is drawn), so none reaches past the column's edge whatever the font.
int flow(const QList<ConflictRows::Control>& controls, int x, int top, int right, QList<QRect>& rects) {
    int left = x;
    for (const ConflictRows::Control& control : controls) {
        // The inner max keeps the width at 1 or more when the column is so narrow that `right` is
        // not beyond `x`.
        const int width = std::min(controlWidth(control), std::max(1, right - x));
        // The test left > x keeps the first control of a row where it is, so no empty row arises.
        // From 14 to 114 with widths 60 and 50, the first ends at 74, the second would run from 82
        // to 132, and so it starts again at 14, 28 lower.
        if (left > x && left + width > right) {
            left = x;
            top += controlHeight + 6;
        }
        rects.append(QRect(left, top, width, controlHeight));
        left += width + controlGap;
    }
    return top + controlHeight;
}

// Must add up the same widths and gaps as inRow, since layout uses it to decide whether one row is
// enough. Widths 60 and 50 give 68 + 58 - 8 = 118; an empty list gives 0, not a negative gap.
int rowWidth(const QList<ConflictRows::Control>& controls) {
    int width = 0;
    for (const ConflictRows::Control& control : controls)
        width += controlWidth(control) + controlGap;
    return controls.isEmpty() ? 0 : width - controlGap;
}

} // namespace

ConflictRows::ConflictRows(ConflictedFile file, std::optional<ConflictText> text, ConflictSides sides)
    : file(std::move(file)), text(std::move(text)), sides(std::move(sides)) {
    rows.push_back({Row::Kind::header});
    // The parameters hide the members of the same names and have been moved from, so the body must
    // go through this->. A file without text keeps the header as its single row.
    if (!this->text) return;
    const QList<ConflictText::Piece>& pieces = this->text->pieces;
    for (int offset = 0; offset < pieces.size(); ++offset) {
        if (const auto* lines = std::get_if<QStringList>(&pieces[offset])) {
            // The first piece has no hunk above it and the last none below, so those ends keep no
            // context lines. A text without hunks is both at once and shrinks to one fold row.
            const ConflictView::CommonLines folded =
                ConflictView::CommonLines::fold(*lines, offset == 0, offset == pieces.size() - 1, context);
            for (const QString& line : folded.head)
                rows.push_back({Row::Kind::code, ConflictView::codeText(line), Color::inkSecondary});
            if (folded.hidden > 0)
                rows.push_back({Row::Kind::fold, ConflictView::CommonLines::foldText(folded.hidden),
                                Color::inkTertiary});
            for (const QString& line : folded.tail)
                rows.push_back({Row::Kind::code, ConflictView::codeText(line), Color::inkSecondary});
            continue;
        }
        const ConflictHunk& hunk = std::get<ConflictHunk>(pieces[offset]);
        // The offset counts pieces of both kinds, so it is not the hunk's number. In lines, hunk,
        // lines, hunk, the second hunk has offset 3 but index 1. Each row of the hunk carries this
        // index.
        const int index = ConflictView::hunkIndex(*this->text, offset);
        // Adds one side: its label, then its lines tinted in the side's colour. A side without
        // lines gets a placeholder row, so that its label does not stand over nothing.
        auto side = [&](const QString& name, Color color, const QStringList& lines) {
            rows.push_back({Row::Kind::sideLabel, name, color, std::nullopt, index});
            if (lines.isEmpty())
                rows.push_back({Row::Kind::noLines, QStringLiteral("(no lines)"), Color::inkTertiary,
                                std::nullopt, index});
            for (const QString& line : lines)
                rows.push_back({Row::Kind::code, ConflictView::codeText(line), Color::ink, color, index});
        };
        rows.push_back({Row::Kind::hunkEdge, {}, Color::hairline, std::nullopt, index});
        side(this->sides.ours, Color::working, hunk.ours);
        // The ancestor's lines go between the two sides and carry no tint, which sets them apart
        // from lines that can be chosen.
        if (hunk.base) {
            rows.push_back({Row::Kind::sideLabel, QStringLiteral("Common ancestor"), Color::inkTertiary,
                            std::nullopt, index});
            for (const QString& line : *hunk.base)
                rows.push_back(
                    {Row::Kind::code, ConflictView::codeText(line), Color::inkTertiary, std::nullopt, index});
        }
        side(this->sides.theirs, Color::note, hunk.theirs);
        rows.push_back({Row::Kind::choices, {}, Color::ink, std::nullopt, index});
        // Closes the hunk. With one line on each side and no ancestor it has taken seven rows:
        // edge, label, line, label, line, choices, edge.
        rows.push_back({Row::Kind::hunkEdge, {}, Color::hairline, std::nullopt, index});
    }
}

QString ConflictRows::summary() const {
    // ConflictView takes a null pointer to mean that there is no text.
    return ConflictView::summary(file.kind, text ? &*text : nullptr, sides);
}

QList<ConflictRows::Control> ConflictRows::headerControls() const {
    QList<Control> controls;
    for (const ConflictView::SideButton& button : ConflictView::sideButtons(file.kind, sides)) {
        Control control{Control::Kind::side, button.title, button.help};
        control.side = button.side;
        controls.append(control);
    }
    controls.append(
        {Control::Kind::askAgent, QStringLiteral("Ask Agent"),
         QStringLiteral("Types a request to resolve this conflict into the agent's input. You review it "
                        "and press Return.")});
    controls.append({Control::Kind::menu, {}, {}});
    // Mark Resolved is listed for a text conflict even while it cannot be used; it is then
    // disabled, and its help says what has to happen first. Other kinds are settled through the
    // side buttons.
    if (ConflictView::isTextConflict(file.kind)) {
        const bool enabled = ConflictView::canMarkResolved(text ? &*text : nullptr);
        controls.append({Control::Kind::markResolved, QStringLiteral("Mark Resolved"),
                         ConflictView::markResolvedHelp(enabled), enabled});
    }
    return controls;
}

// The list is the same for each hunk of the file; the hunk a choice applies to is the index stored
// in its row.
QList<ConflictRows::Control> ConflictRows::choiceControls() const {
    QList<Control> controls;
    for (const ConflictView::Choice& choice : ConflictView::choices(sides)) {
        Control control{Control::Kind::choice, choice.title, choice.help};
        control.choice = choice.choice;
        controls.append(control);
    }
    return controls;
}

// `row` must be a valid index into rows, as it is not checked. Nothing is kept between calls
// except what `heights` stores.
ConflictRows::Layout ConflictRows::layout(int row, int width, WrappedLineHeights* heights) const {
    const Row& shape = rows[size_t(row)];
    Layout out;
    switch (shape.kind) {
    case Row::Kind::header: {
        const QFontMetrics caption(Font::style(TextStyle::caption));
        const QList<Control> controls = headerControls();
        const int actions = rowWidth(controls);
        const int inner = std::max(1, width - 2 * horizontalPadding);
        const int statusIdeal = symbolSize + 8 + caption.horizontalAdvance(summary());
        // One line is used when status, a gap of 12 and actions all fit. At width 600 the inner
        // width is 572; with actions 300 wide the controls start at 14 + 272 = 286, and the status
        // gets 260, ending 12 before them.
        if (statusIdeal + 12 + actions <= inner) {
            out.height = std::max(controlHeight, caption.height()) + 2 * headerPadding;
            out.status =
                QRect(horizontalPadding, headerPadding, inner - actions - 12, out.height - 2 * headerPadding);
            out.controls = inRow(controls, horizontalPadding + inner - actions, out.height / 2);
            return out;
        }
        // Narrow: the status wraps to two lines at most, the actions go under it (and wrap too, so
        // none is cut off in a very narrow column).
        const int textWidth = std::max(1, inner - symbolSize - 8);
        // The height of 10000 is just room to wrap in; the real height is read from the result and
        // then capped at two lines.
        const QRect wrapped =
            caption.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, summary());
        const int statusHeight = std::min(wrapped.height(), 2 * caption.lineSpacing());
        out.stacked = true;
        out.status = QRect(horizontalPadding, headerPadding, inner, statusHeight);
        const int bottom = flow(controls, horizontalPadding, headerPadding + statusHeight + 6,
                                horizontalPadding + inner, out.controls);
        out.height = bottom + headerPadding;
        return out;
    }
    case Row::Kind::code: {
        const int textWidth = std::max(1, width - codeLeading - codeTrailing);
        // An empty store stands in when the caller passes none, so the line is measured by the
        // same path and the result dropped.
        WrappedLineHeights unkept;
        out.height =
            (heights ? *heights : unkept).height(LineText::displayText(shape.text), Font::code(), textWidth);
        out.status = QRect(codeLeading, 0, textWidth, out.height);
        return out;
    }
    case Row::Kind::fold:
        out.height = QFontMetrics(Font::style(TextStyle::caption2)).height() + 6;
        return out;
    case Row::Kind::sideLabel:
        out.height = QFontMetrics(Font::style(TextStyle::caption)).height() + 8;
        return out;
    case Row::Kind::noLines:
        out.height = QFontMetrics(Font::style(TextStyle::caption2)).height() + 4;
        return out;
    case Row::Kind::hunkEdge:
        out.height = 5;
        return out;
    case Row::Kind::choices: {
        const QList<Control> controls = choiceControls();
        const int inner = width - 2 * horizontalPadding;
        if (rowWidth(controls) <= inner) {
            out.height = controlHeight + 2 * headerPadding;
            out.controls = inRow(controls, horizontalPadding, out.height / 2);
            return out;
        }
        // Narrow: as many to a row as fit, in their order.
        out.stacked = true;
        // flow's result already includes the top padding, so just the bottom one is added. Two
        // rows give 8 + 22 + 6 + 22 + 8 = 66.
        out.height =
            flow(controls, horizontalPadding, headerPadding, horizontalPadding + inner, out.controls) +
            headerPadding;
        return out;
    }
    }
    return out;
}

} // namespace corvask
