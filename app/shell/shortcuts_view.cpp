/*
 * Turns the registry's commands into a grouped table of shortcuts, lays it out as a fixed grid and
 * paints it in a scrolling window. makeGroups sorts each group's commands by rank and hands every
 * run of equal rank to line, which makes one row of it. The list's constructor measures those rows
 * into rectangles, and paintEvent walks the same table by the same indices, so table and
 * rectangles must stay in step. keysWidth and paintEvent apply the same gap rules and have to
 * change together.
 */
#include "app/shell/shortcuts_view.h"

#include "app/shell/command_registry.h"
#include "app/ui/dialog_window.h"
#include "app/ui/font.h"
#include "app/ui/key_chords.h"
#include "app/ui/keycap.h"
#include "app/ui/tokens.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace corvask {

namespace {

constexpr qreal padding = 24;
constexpr qreal columnGap = 18;
constexpr qreal rowGap = 5;
constexpr qreal headerGap = 14;
// The gap between two neighbouring caps; joinGap applies as soon as either neighbour is plain
// text.
constexpr qreal capGap = 5;
constexpr qreal joinGap = 4;
constexpr int leastWidth = 520;
constexpr int leastHeight = 420;
constexpr int idealWidth = 560;
constexpr int idealHeight = 640;

using Piece = ShortcutsRow::Piece;
using Caps = ShortcutLine::Caps;

// The chord is read unchecked, so a command whose chord is shown on a row must have one.
QString chordText(const Command* command) {
    return KeyChords::text(*command->chord);
}

// The modifiers once, then each arrow as its own cap.
QList<Piece> arrows(ActionId chord) {
    // Cuts the key and the one separator before it off the chord's text: from "Ctrl+Alt+Left" the
    // key "Left" has 4 characters, so 5 are chopped and "Ctrl+Alt" is left. The chord therefore
    // needs a modifier and has to end in the key's native name.
    const QString key = QKeySequence(KeyChords::keys(chord)[0].key()).toString(QKeySequence::NativeText);
    QString modifiers = KeyChords::text(chord);
    modifiers.chop(key.size() + 1);
    return {{modifiers},
            {QStringLiteral("←")},
            {QStringLiteral("↑")},
            {QStringLiteral("→")},
            {QStringLiteral("↓")}};
}

// One line of the window from the commands that share it, in table order.
ShortcutsRow line(const QList<const Command*>& commands) {
    // The first command of the run with a text names the row; the others may leave theirs empty.
    QString action;
    for (const Command* command : commands)
        if (action.isEmpty()) action = command->shortcut.action;
    // The first command decides the form for the whole run, which must not be empty; makeGroups
    // passes at least one.
    switch (commands.first()->shortcut.caps) {
    // Only the ends of the run are shown, with a plain "…" between them. The action holds a place
    // marker such as %1, which arg fills with the last chord.
    case Caps::range: {
        const QString last = chordText(commands.last());
        return {{{chordText(commands.first())}, {QStringLiteral("…"), false}, {last}}, action.arg(last)};
    }
    // Only the first command's chord is read, so the whole run has to share its modifiers.
    case Caps::arrows:
        return {arrows(*commands.first()->chord), action};
    case Caps::each:
        break;
    }
    QList<Piece> caps;
    for (const Command* command : commands)
        caps.append({chordText(command)});
    return {caps, action};
}

QList<ShortcutsGroup> makeGroups() {
    // The order here is the order on screen. A command whose group is not listed gets no row.
    const std::pair<ShortcutsGroupId, QString> titles[] = {
        {ShortcutsGroupId::sessions, QStringLiteral("Sessions")},
        {ShortcutsGroupId::panes, QStringLiteral("Panes")},
        {ShortcutsGroupId::terminal, QStringLiteral("Terminal")},
        {ShortcutsGroupId::review, QStringLiteral("Review")},
        {ShortcutsGroupId::window, QStringLiteral("Window")},
    };
    QList<ShortcutsGroup> groups;
    for (const auto& [id, title] : titles) {
        QList<const Command*> shown;
        for (const Command& command : CommandRegistry::all())
            if (command.shortcut.group == id) shown.append(&command);
        // Stability matters: commands of equal rank keep their registry order, which settles the
        // order of caps and which chords are the ends of a range.
        std::stable_sort(shown.begin(), shown.end(), [](const Command* a, const Command* b) {
            return a->shortcut.rank < b->shortcut.rank;
        });
        ShortcutsGroup group{title, {}};
        // Each pass takes one run of equal rank. With ranks 1, 1, 2 the first pass stops at end =
        // 2 and makes a row of two commands, the second makes a row of the last one.
        for (qsizetype at = 0; at < shown.size();) {
            qsizetype end = at + 1;
            while (end < shown.size() && shown[end]->shortcut.rank == shown[at]->shortcut.rank)
                ++end;
            group.rows.append(line(shown.mid(at, end - at)));
            at = end;
        }
        // The commit and note fields hear this chord themselves; no command stands behind it.
        if (id == ShortcutsGroupId::review)
            group.rows.append({{{KeyChords::text(ActionId::commit)}},
                               QStringLiteral("Commit, or save the note being written")});
        groups.append(group);
    }
    return groups;
}

// Adds up pieces and gaps: two caps of 40 take 40 + 5 + 40 = 85, and with a joining text of 10
// between them 40 + 4 + 10 + 4 + 40 = 98.
qreal keysWidth(const ShortcutsRow& row) {
    qreal width = 0;
    const QFontMetricsF join(Font::style(TextStyle::callout));
    for (qsizetype i = 0; i < row.keys.size(); ++i) {
        const Piece& piece = row.keys[i];
        if (i > 0) width += piece.cap && row.keys[i - 1].cap ? capGap : joinGap;
        width += piece.cap ? Keycap::size(piece.text).width() : std::ceil(join.horizontalAdvance(piece.text));
    }
    return width;
}

} // namespace

ShortcutsList::ShortcutsList(QWidget* parent) : QWidget(parent) {
    const QList<ShortcutsGroup>& all = groups();
    const QFontMetricsF header(Font::style(TextStyle::headline));
    const QFontMetricsF callout(Font::style(TextStyle::callout));
    const qreal capHeight = Keycap::size(QStringLiteral("M")).height();
    const qreal rowHeight = std::max(capHeight, std::ceil(callout.height()));

    // The widest row of all groups sets both columns, so they line up from one group to the next.
    qreal keysColumn = 0;
    qreal actionColumn = 0;
    for (const ShortcutsGroup& group : all)
        for (const ShortcutsRow& row : group.rows) {
            keysColumn = std::max(keysColumn, keysWidth(row));
            actionColumn = std::max(actionColumn, std::ceil(callout.horizontalAdvance(row.action)));
        }
    const qreal actionLeft = padding + keysColumn + columnGap;

    qreal y = padding;
    for (qsizetype g = 0; g < all.size(); ++g) {
        // The next header stands 5 + 14 = 19 below the last row of the group before it.
        if (g > 0) y += rowGap + headerGap;
        const qreal headerHeight = std::ceil(header.height());
        headers_.append(QRectF(padding, y, keysColumn + columnGap + actionColumn, headerHeight));
        y += headerHeight;
        QList<Placed> placed;
        for (const ShortcutsRow& row : all[g].rows) {
            y += rowGap;
            const qreal width = keysWidth(row);
            // Caps end at the column's right edge: with a column of 120 and caps of 80 they start
            // at 24 + 120 - 80 = 64 and end at 144, and the action starts at 162.
            placed.append(
                {QRectF(padding + keysColumn - width, y + (rowHeight - capHeight) / 2, width, capHeight),
                 QRectF(actionLeft, y, actionColumn, rowHeight)});
            y += rowHeight;
        }
        rows_.append(placed);
    }
    content_ = QSize(int(std::ceil(actionLeft + actionColumn + padding)), int(std::ceil(y + padding)));
    // The scroll area resizes its widget to fit, but not below this minimum, so a low window
    // scrolls instead of squeezing the list.
    setMinimumSize(content_);
}

// Built at the first call and kept for the life of the program, so a chord changed after that
// would not show.
const QList<ShortcutsGroup>& ShortcutsList::groups() {
    static const QList<ShortcutsGroup> table = makeGroups();
    return table;
}

QSize ShortcutsList::sizeHint() const {
    return content_;
}

QSize ShortcutsList::minimumSizeHint() const {
    return content_;
}

// An index out of range gives an empty rectangle, as value() falls back to a default.
QRectF ShortcutsList::keysRect(int group, int row) const {
    return rows_.value(group).value(row).keys;
}

QRectF ShortcutsList::headerRect(int group) const {
    return headers_.value(group);
}

void ShortcutsList::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QList<ShortcutsGroup>& all = groups();
    const QFont callout = Font::style(TextStyle::callout);
    const QFontMetricsF join(callout);
    for (qsizetype g = 0; g < all.size(); ++g) {
        painter.setFont(Font::style(TextStyle::headline));
        painter.setPen(Tokens::color(Color::ink, this));
        painter.drawText(headers_[g], Qt::AlignLeft | Qt::AlignVCenter, all[g].title);
        for (qsizetype r = 0; r < all[g].rows.size(); ++r) {
            const ShortcutsRow& row = all[g].rows[r];
            const Placed& place = rows_[g][r];
            // Starting at the left edge and stepping as keysWidth counted, the last piece ends at
            // the column's right edge.
            qreal x = place.keys.left();
            for (qsizetype i = 0; i < row.keys.size(); ++i) {
                const Piece& piece = row.keys[i];
                if (i > 0) x += piece.cap && row.keys[i - 1].cap ? capGap : joinGap;
                if (piece.cap) {
                    Keycap::paint(&painter, QPointF(x, place.keys.top()), piece.text, this);
                    x += Keycap::size(piece.text).width();
                } else {
                    const qreal width = std::ceil(join.horizontalAdvance(piece.text));
                    painter.setFont(callout);
                    painter.setPen(Tokens::color(Color::inkTertiary, this));
                    painter.drawText(QRectF(x, place.keys.top(), width, place.keys.height()), Qt::AlignCenter,
                                     piece.text);
                    x += width;
                }
            }
            // Set for each row, since the header or a joining text may have left another font or
            // pen behind.
            painter.setFont(callout);
            painter.setPen(Tokens::color(Color::inkSecondary, this));
            painter.drawText(place.action, Qt::AlignLeft | Qt::AlignVCenter, row.action);
        }
    }
}

ShortcutsView::ShortcutsView(QWidget* parent) : QScrollArea(parent) {
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    auto* list = new ShortcutsList;
    list->setAutoFillBackground(false);
    setWidget(list);
    viewport()->setAutoFillBackground(false);
    // A QShortcut is heard only while its window is active, so these close no other window.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    // Never narrower than the longest row: the list scrolls only vertically.
    setMinimumSize(std::max(leastWidth, list->sizeHint().width() + verticalScrollBar()->sizeHint().width()),
                   leastHeight);
}

// The cast relies on widget() still being the list the constructor set.
ShortcutsList* ShortcutsView::list() const {
    return static_cast<ShortcutsList*>(widget());
}

// A long row can raise the minimum above the ideal width; the hint follows it.
QSize ShortcutsView::sizeHint() const {
    return {std::max(idealWidth, QWidget::minimumWidth()), idealHeight};
}

void ShortcutsView::paintEvent(QPaintEvent* event) {
    // A scroll area paints on its viewport, not on itself. The painter is ended before the base
    // class runs, as a device takes one active painter at a time.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Tokens::color(Color::canvas, this));
    painter.end();
    QScrollArea::paintEvent(event);
}

ShortcutsView* ShortcutsView::showWindow() {
    // Closing deletes the window, which clears this pointer, so the next call makes a new one.
    static QPointer<ShortcutsView> window;
    if (!window) {
        // Read before the new window is activated, while the window the user came from is still
        // the active one.
        QWidget* asking = QApplication::activeWindow();
        window = new ShortcutsView;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(window->sizeHint());
        DialogWindow::centreOn(*window, asking);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace corvask
