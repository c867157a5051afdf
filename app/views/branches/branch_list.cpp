/*
 * Shows branches, tags and stashes as one flat list of painted rows under headers that open and
 * close. rebuild derives the lists from the models and flattens them into m_entries, where an
 * entry names its kind, its section and its index in a derived list. Painting, clicks, tooltips
 * and menus start from a row's number and reach the ref or stash through refOf and stashOf. The
 * buttons and counts on a row are not widgets: their rectangles are worked out anew on each call,
 * and the same functions serve both drawing and hit testing.
 */
#include "app/views/branches/branch_list.h"

#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/ui/minute_ticker.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/symbols.h"
#include "app/views/branches/row_background.h"
#include "kit/history/relative_time.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QToolTip>

#include <algorithm>

namespace corvask {

namespace {

using Kind = BranchList::Entry::Kind;
using Section = BranchList::Section;

constexpr int sideMargin = 6;
constexpr int bottomMargin = 12;
constexpr int rowSpacing = 1;
constexpr int rowHeight = 28;
constexpr int rowPadding = 6;
// The icon column. Icons are centred in it whatever their own size, so the text of the rows below
// the headers starts at the same place: 6 + 14 + 7 = 27 from the row's left edge.
constexpr int iconFrame = 14;
constexpr int iconSide = 10;
constexpr int contentSpacing = 7;
constexpr int buttonHeight = 20;
constexpr int buttonSpacing = 2;

int lineHeight(TextStyle style) {
    return QFontMetrics(Font::style(style)).height();
}

// A local branch's counts as drawn, left to right: "↑<ahead>" then "↓<behind>", each with its help.
QList<std::pair<QString, QString>> countTexts(const BranchRef& ref) {
    // A zero count adds nothing: 2 ahead and 0 behind gives only "↑2", and a branch level with its
    // upstream gives an empty list.
    QList<std::pair<QString, QString>> texts;
    if (ref.ahead > 0)
        texts.append({QChar(0x2191) + QString::number(ref.ahead), QObject::tr("%1 to push").arg(ref.ahead)});
    if (ref.behind > 0)
        texts.append(
            {QChar(0x2193) + QString::number(ref.behind), QObject::tr("%1 to pull").arg(ref.behind)});
    return texts;
}

// The last part of the path: "/work/feature" gives "feature".
QString folderName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

BranchList::BranchList(RepositoryState& model, HistoryModel& history, QWidget* parent)
    : PaintedListView(parent), m_model(model), m_history(history) {
    setObjectName(QStringLiteral("branchList"));
    setFocusPolicy(Qt::StrongFocus);
    painted().setWalksRows(true);
    setContentMargins(QMargins(sideMargin, 0, sideMargin, bottomMargin));
    setRowSpacing(rowSpacing);
    setScrollStep(rowHeight);

    // These signals, and the branch and worktree ones below, report changes to what rebuild
    // derives the rows from. They can also change a row's facts, and with them its height, so a
    // repaint alone would not do.
    for (auto signal : {&HistoryModel::refsChanged, &HistoryModel::mergedChanged, &HistoryModel::baseChanged,
                        &HistoryModel::stashesChanged})
        connect(&history, signal, this, &BranchList::rebuild);
    connect(&BranchState::of(model), &BranchState::branchChanged, this, &BranchList::rebuild);
    connect(&WorktreeState::of(model), &WorktreeState::worktreesChanged, this, &BranchList::rebuild);
    // These change which row is highlighted, not which rows exist, so repainting the viewport is
    // enough.
    for (auto signal : {&HistoryModel::scopeChanged, &HistoryModel::selectedStashChanged})
        connect(&history, signal, viewport(), qOverload<>(&QWidget::update));
    // Remote tags matter only to the "not pushed" note that paintRef draws on a tag's row.
    connect(&BranchState::of(model), &BranchState::remoteTagsChanged, viewport(),
            qOverload<>(&QWidget::update));
    // Stash rows show their age relative to now, which goes stale without any change in the
    // models.
    connect(&MinuteTicker::shared(), &MinuteTicker::ticked, viewport(), qOverload<>(&QWidget::update));
    // The signals report later changes only, so the first list is built here.
    rebuild();
}

// --- lists ---

void BranchList::setFilter(const QString& filter) {
    if (m_filter == filter) return;
    m_filter = filter;
    rebuild();
}

bool BranchList::isOpen(Section section) const {
    // A filter opens all sections, so a match cannot hide in a closed one. The flags are left
    // alone, and clearing the filter brings back the sections as they were.
    if (!m_filter.isEmpty()) return true;
    switch (section) {
    case Section::local:
        return m_showsLocal;
    case Section::remote:
        return m_showsRemote;
    case Section::tags:
        return m_showsTags;
    case Section::stashes:
        return m_showsStashes;
    }
    return true;
}

void BranchList::toggle(Section section) {
    bool& flag = section == Section::local    ? m_showsLocal
                 : section == Section::remote ? m_showsRemote
                 : section == Section::tags   ? m_showsTags
                                              : m_showsStashes;
    flag = !flag;
    rebuild();
}

void BranchList::rebuild() {
    BranchLists::Inputs inputs;
    inputs.refs = &m_history.refs();
    inputs.merged = &m_history.merged();
    inputs.base = m_history.base();
    inputs.stashes = &m_history.stashes();
    inputs.currentBranch = BranchState::of(m_model).branch();
    // One lookup table of checked-out branches instead of a search per branch.
    QSet<QString> checkedOut;
    for (const Worktree& each : WorktreeState::of(m_model).worktrees())
        if (each.branch) checkedOut.insert(*each.branch);
    // The lambda holds a reference to the local set, so it must not be called once rebuild has
    // returned.
    inputs.isCheckedOut = [&checkedOut](const QString& branch) { return checkedOut.contains(branch); };
    m_lists = BranchLists::derive(inputs, m_filter);

    // Entries hold indexes into m_lists, so the two are replaced together. refOf and stashOf
    // depend on this, and several of their callers use the result without a null check.
    m_entries.clear();
    // The section and index are mere fillers for this kind. The row is added whatever the filter,
    // and stays at index 0.
    m_entries.append({Kind::allBranches, Section::local, 0});
    // A section that is not present gets no header either; a closed one keeps its header, so it
    // can be opened again.
    auto section = [this](Section which, qsizetype count, Kind rows, bool present) {
        if (!present) return;
        m_entries.append({Kind::header, which, 0});
        if (!isOpen(which)) return;
        for (int index = 0; index < count; ++index)
            m_entries.append({rows, which, index});
    };
    // Local and tags keep their headers even when empty; the one for tags carries the button for a
    // new tag. With two local branches, no remote ones, tags closed and no stashes, the entries
    // are: all branches, local header, two branches, tags header.
    section(Section::local, m_lists.local.size(), Kind::local, true);
    section(Section::remote, m_lists.remote.size(), Kind::other, !m_lists.remote.isEmpty());
    section(Section::tags, m_lists.tags.size(), Kind::other, true);
    section(Section::stashes, m_lists.stashes.size(), Kind::stash, !m_lists.stashes.isEmpty());
    // The lists change under a still pointer (an agent commits, a stash is made): the row under it
    // keeps its hover and its buttons.
    rowsChanged();
}

QString BranchList::headerText(Section section) const {
    // The count is the length of the derived list, not the number of rows shown, so a closed
    // section still tells how much it holds.
    const auto [title, count] = [&]() -> std::pair<QString, qsizetype> {
        switch (section) {
        case Section::local:
            return {tr("Local"), m_lists.local.size()};
        case Section::remote:
            return {m_lists.remoteTitle, m_lists.remote.size()};
        case Section::tags:
            return {tr("Tags"), m_lists.tags.size()};
        case Section::stashes:
            return {tr("Stashes"), m_lists.stashes.size()};
        }
        return {};
    }();
    // Until the refs are read, a count would say zero for what is only unknown.
    if (!m_history.refsKnown()) return title;
    return QStringLiteral("%1 \u00b7 %2").arg(title, QLocale().toString(count));
}

const BranchRef* BranchList::refOf(const Entry& entry) const {
    // Remote branches and tags share Kind::other, so the section tells which list to read. The
    // remaining kinds have no ref and give null.
    if (entry.kind == Kind::local) return m_lists.local.value(entry.index);
    if (entry.kind != Kind::other) return nullptr;
    return entry.section == Section::remote ? m_lists.remote.value(entry.index)
                                            : m_lists.tags.value(entry.index);
}

const Stash* BranchList::stashOf(const Entry& entry) const {
    return entry.kind == Kind::stash ? m_lists.stashes.value(entry.index) : nullptr;
}

bool BranchList::isCurrent(const BranchRef& ref) const {
    // The kind is checked too, as a tag can have the same name as the current branch. With no
    // branch checked out the optional is empty and equals no name.
    return ref.kind == BranchRef::Kind::local && BranchState::of(m_model).branch() == ref.name;
}

QString BranchList::currentOrHead() const {
    // With a detached HEAD there is no branch to name.
    return BranchState::of(m_model).branch().value_or(QStringLiteral("HEAD"));
}

// Builds the short notes shown under a local branch's name. An empty result matters as well:
// heightOfRow then gives the row a single line.
QStringList BranchList::facts(const BranchRef& ref) const {
    QStringList list;
    const bool current = isCurrent(ref);
    const std::optional<QString> base = BranchLists::baseWithoutOrigin(m_history.base());
    // The current branch and the base's own local branch are not called merged, though the merged
    // set may hold their names. With no base the last test passes.
    const bool merged = m_history.merged().contains(ref.name) && !current && (!base || *base != ref.name);
    if (current)
        list << tr("this worktree");
    else if (const std::optional<Worktree> worktree = BranchState::of(m_model).worktreeForBranch(ref.name))
        list << folderName(worktree->path);
    // A merged branch is not also called "not pushed": one with no upstream, merged and not
    // checked out, gives just "merged".
    if (ref.upstreamGone)
        list << tr("upstream gone");
    else if (!ref.upstream && !merged)
        list << tr("not pushed");
    if (merged) list << tr("merged");
    return list;
}

bool BranchList::isSelected(const Entry& entry) const {
    const HistoryScope& scope = m_history.scope();
    switch (entry.kind) {
    case Kind::allBranches:
        return scope == HistoryScope::all();
    case Kind::header:
        return false;
    case Kind::local: {
        // The current branch is selected through the head scope and not by its name. activate
        // makes the same choice; if the two differed, a clicked row would not light up.
        const BranchRef* ref = refOf(entry);
        return scope == (isCurrent(*ref) ? HistoryScope::head() : HistoryScope::branch(ref->name));
    }
    case Kind::other:
        return scope == HistoryScope::branch(refOf(entry)->name);
    case Kind::stash: {
        const std::optional<Stash>& selected = m_history.selectedStash();
        // Compared by hash, as a stash's position shifts when another one is made.
        return selected && selected->hash == stashOf(entry)->hash;
    }
    }
    return false;
}

// --- geometry ---

int BranchList::heightOfRow(int index) const {
    const Entry& entry = m_entries[index];
    const int twoLines = rowPadding + lineHeight(TextStyle::callout) + 1 + lineHeight(TextStyle::caption2);
    switch (entry.kind) {
    case Kind::header:
        // Room of 10 above the text, the same offset at which paintHeader starts drawing, and 4
        // below.
        return 10 + lineHeight(TextStyle::caption) + 4;
    case Kind::local:
        return facts(*refOf(entry)).isEmpty() ? rowHeight : qMax(rowHeight, twoLines);
    case Kind::stash:
        return qMax(rowHeight, twoLines);
    default:
        return rowHeight;
    }
}

QList<BranchList::Button> BranchList::buttons(int index) const {
    QList<Button> list;
    // Callers may pass the negative index that entryAt gives where there is no row; it has no
    // buttons.
    if (index < 0 || index >= m_entries.size()) return list;
    const Entry entry = m_entries[index];
    const QRect row = entryRect(index);
    const QFontMetrics caption(Font::style(TextStyle::caption));
    // Buttons are placed from the right edge inwards, and right is where the next one must end.
    // Each is put at the front of the list, so the list reads left to right and its first button
    // marks where the row's free space ends.
    int right = row.right() - rowPadding;
    auto add = [&](Button button) {
        const int width = button.text.isEmpty() ? buttonHeight : caption.horizontalAdvance(button.text) + 14;
        // QRect's right edge is its last pixel, hence the + 1. With right at 193 and a width of 20
        // the button covers 174 to 193; right then becomes 171, which leaves two pixels, 172 and
        // 173, free before the next button.
        button.rect = QRect(right - width + 1, row.center().y() - buttonHeight / 2, width, buttonHeight);
        right -= width + buttonSpacing;
        list.prepend(std::move(button));
    };
    // A text button shows only while the whole name, and the counts after it, still fit beside it;
    // the menu has its action too, so the name is never cut for it.
    auto fitsBeside = [&](const BranchRef& ref, const QString& title) {
        // Measures the name in the font paintRef uses, heavier for the current branch. It reads
        // right as it stands, so it has to be called after the menu button has been added.
        QFont font = Font::style(TextStyle::callout);
        if (isCurrent(ref)) font.setWeight(QFont::DemiBold);
        const QString name = ref.kind == BranchRef::Kind::local ? ref.name : ref.localName();
        int end =
            row.left() + rowPadding + iconFrame + contentSpacing + QFontMetrics(font).horizontalAdvance(name);
        // Uses countTexts and not counts(), which itself calls buttons() for the hovered row and
        // would recurse without end.
        const QFontMetrics code(Font::codeSmall());
        for (const auto& [text, help] : countTexts(ref))
            end += 4 + code.horizontalAdvance(text);
        // With right at 171 and a title 40 wide, the button would start near 171 - 54 = 117, so
        // name and counts must end at 113 or earlier.
        return end + 4 <= right - (caption.horizontalAdvance(title) + 14);
    };
    auto menuButton = [&](const QString& label) {
        add({{}, QStringLiteral("ellipsis"), label, {}, [this, index] {
                 QMenu menu;
                 fillMenu(menu, index);
                 // The menu button is added before any other and so stays last in the list. Its
                 // rectangle is asked for again at the click, so the menu opens under the button's
                 // place at that time.
                 const QRect rect = buttons(index).last().rect;
                 if (!menu.isEmpty()) menu.exec(viewport()->mapToGlobal(rect.bottomLeft()));
             }});
    };

    if (entry.kind == Kind::header) {
        if (entry.section == Section::local && m_lists.hasCleanUpCandidates) {
            const std::optional<QString>& base = m_history.base();
            add({tr("Clean Up\u2026"),
                 {},
                 tr("Delete the local branches already in %1").arg(base ? *base : tr("the base")),
                 {},
                 [this] { m_history.setSheet(BranchSheet::cleanUp()); }});
        }
        if (entry.section == Section::tags)
            add({{}, QStringLiteral("plus"), tr("New Tag at %1\u2026").arg(currentOrHead()), {}, [this] {
                     m_history.setSheet(BranchSheet::newTag(QStringLiteral("HEAD"), currentOrHead()));
                 }});
        return list;
    }
    // Headers have returned by now, so their buttons show all the time, while those of other rows
    // show only under the pointer.
    if (index != hovered()) return list;
    if (entry.kind == Kind::local) {
        const BranchRef ref = *refOf(entry);
        menuButton(tr("More branch actions"));
        // The current branch has nothing to switch to. A branch checked out in another worktree
        // offers Show in place of Switch, because git by default refuses to check out one branch
        // in two worktrees.
        if (!isCurrent(ref)) {
            if (const std::optional<Worktree> worktree =
                    BranchState::of(m_model).worktreeForBranch(ref.name)) {
                // Copied for the action, which runs after the local worktree object is gone.
                const QString path = worktree->path;
                if (fitsBeside(ref, tr("Show")))
                    add({tr("Show"), {}, tr("Show the worktree %1").arg(folderName(path)), {}, [this, path] {
                             // The task is started but not awaited, so the click handler does not
                             // learn its outcome.
                             QCoro::Task<> selecting = WorktreeOperations::of(m_model).selectWorktree(path);
                         }});
            } else if (fitsBeside(ref, tr("Switch"))) {
                add({tr("Switch"),
                     {},
                     tr("Switch this worktree to %1").arg(ref.name),
                     {},
                     [this, name = ref.name] { m_history.setSheet(BranchSheet::switchTo(name)); }});
            }
        }
    } else if (entry.kind == Kind::other) {
        const BranchRef ref = *refOf(entry);
        menuButton(tr("More actions"));
        // Only a remote branch can be checked out into a new tracking branch; a tag's row has the
        // menu button alone.
        if (ref.kind == BranchRef::Kind::remote && fitsBeside(ref, tr("Check Out")))
            add({tr("Check Out"),
                 {},
                 tr("Make a local branch that tracks %1").arg(ref.name),
                 {},
                 [this, ref] { m_history.setSheet(BranchSheet::track(ref)); }});
    }
    return list;
}

void BranchList::activate(int index) {
    if (index < 0 || index >= m_entries.size()) return;
    const Entry entry = m_entries[index];
    auto scopeTo = [this](const HistoryScope& scope) {
        // Choosing the scope already in place starts no new task, so clicking a selected row again
        // does no work.
        if (m_history.scope() != scope) QCoro::Task<> changing = m_history.setScope(scope);
    };
    switch (entry.kind) {
    case Kind::allBranches:
        return scopeTo(HistoryScope::all());
    case Kind::header:
        // Clicks on a header's own button do not get here: mousePressEvent tries the buttons
        // first.
        return toggle(entry.section);
    case Kind::local: {
        const BranchRef* ref = refOf(entry);
        return scopeTo(isCurrent(*ref) ? HistoryScope::head() : HistoryScope::branch(ref->name));
    }
    case Kind::other:
        return scopeTo(HistoryScope::branch(refOf(entry)->name));
    case Kind::stash:
        return m_history.selectStash(*stashOf(entry));
    }
}

void BranchList::fillMenu(QMenu& menu, int index) const {
    // The entries of the menu come from a callback. Without one, or for an index out of range, the
    // menu stays empty, which is why callers test isEmpty before opening it.
    if (m_fillMenu && index >= 0 && index < m_entries.size()) m_fillMenu(menu, m_entries[index]);
}

QList<BranchList::Count> BranchList::counts(int index) const {
    if (index < 0 || index >= m_entries.size() || m_entries[index].kind != Kind::local) return {};
    const BranchRef& ref = *refOf(m_entries[index]);
    const QRect row = entryRect(index);
    const QFontMetrics metrics(Font::codeSmall());
    QList<Count> list;
    int right = row.right() - rowPadding;
    // The counts stay while the pointer is over the row, so their tooltips can show: beside its buttons.
    if (index == hovered())
        if (const QList<Button> shown = buttons(index); !shown.isEmpty())
            right = shown.first().rect.left() - 4;
    const QList<std::pair<QString, QString>> texts = countTexts(ref);
    // Walks the texts backwards, as places are handed out from the right. With right at 190 and
    // both texts 12 wide, "↓1" starts at 178, right becomes 174, and "↑2" starts at 162.
    for (auto text = texts.crbegin(); text != texts.crend(); ++text) {
        const int width = metrics.horizontalAdvance(text->first);
        list.prepend({text->first, text->second, QRect(right - width, row.top(), width, row.height())});
        right -= width + 4;
    }
    return list;
}

// --- painting ---

void BranchList::paintRow(QPainter& painter, int index, const QRect& rect) {
    const Entry& entry = m_entries[index];
    const bool hovering = index == hovered();
    // The background goes down first, as the rest of the row is drawn over it. Headers have
    // neither a selected nor a hovered look.
    if (entry.kind != Kind::header) RowBackground::paint(painter, rect, isSelected(entry), hovering, this);
    switch (entry.kind) {
    case Kind::header:
        paintHeader(painter, entry, rect);
        break;
    case Kind::stash:
        paintStash(painter, *stashOf(entry), rect);
        break;
    case Kind::allBranches: {
        const int side = lineHeight(TextStyle::caption) - 2;
        painter.drawPixmap(rect.left() + rowPadding + (iconFrame - side) / 2, rect.center().y() - side / 2,
                           Symbols::pixmap(QStringLiteral("point.3.connected.trianglepath.dotted"),
                                           Tokens::color(Color::inkTertiary, this), side,
                                           painter.device()->devicePixelRatioF()));
        painter.setFont(Font::style(TextStyle::callout));
        painter.setPen(Tokens::color(Color::ink, this));
        painter.drawText(rect.adjusted(rowPadding + iconFrame + contentSpacing, 0, -rowPadding, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, tr("All branches"));
        break;
    }
    default:
        paintRef(painter, index, rect, hovering);
        break;
    }
    // Called for every kind of row; buttons() decides whether there is anything to draw.
    paintButtons(painter, index);
}

void BranchList::paintHeader(QPainter& painter, const Entry& entry, const QRect& rect) const {
    const QFont font = Font::style(TextStyle::sectionTitle);
    const QColor ink = Tokens::color(Color::inkTertiary, this);
    const int chevron = 9;
    const int middle = rect.top() + 10 + QFontMetrics(font).height() / 2;
    painter.save();
    // The origin moves to the chevron's centre so that it turns in place. A turn of -90 degrees
    // makes the downward chevron point right for a closed section, and restore undoes both steps
    // before the text is drawn.
    painter.translate(rect.left() + 6 + chevron / 2.0, middle);
    if (!isOpen(entry.section)) painter.rotate(-90);
    painter.drawPixmap(-chevron / 2, -chevron / 2,
                       Symbols::pixmap(QStringLiteral("chevron.down"), ink, chevron,
                                       painter.device()->devicePixelRatioF(), SymbolWeight::semibold));
    painter.restore();
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(
        QRect(rect.left() + 6 + chevron + 5, rect.top() + 10, rect.width(), QFontMetrics(font).height()),
        Qt::AlignLeft | Qt::AlignVCenter, headerText(entry.section));
}

void BranchList::paintRef(QPainter& painter, int index, const QRect& rect, bool hovering) const {
    const BranchRef& ref = *refOf(m_entries[index]);
    const bool local = ref.kind == BranchRef::Kind::local;
    const bool current = isCurrent(ref);
    // Symbols are rendered at the device's pixel ratio, so they stay sharp on a scaled display.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QString symbol = current                            ? QStringLiteral("checkmark")
                           : ref.kind == BranchRef::Kind::tag ? QStringLiteral("tag")
                                                              : QStringLiteral("arrow.triangle.branch");
    painter.drawPixmap(
        rect.left() + rowPadding + (iconFrame - iconSide) / 2, rect.center().y() - iconSide / 2,
        Symbols::pixmap(symbol, Tokens::color(current ? Color::ink : Color::inkTertiary, this), iconSide,
                        ratio, current ? SymbolWeight::bold : SymbolWeight::regular));

    const int left = rect.left() + rowPadding + iconFrame + contentSpacing;
    int right = rect.right() - rowPadding;
    const QFont code = Font::codeSmall();
    const QList<Count> shownCounts = counts(index);
    painter.setFont(code);
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    for (const Count& count : shownCounts)
        painter.drawText(count.rect, Qt::AlignRight | Qt::AlignVCenter, count.text);
    // Narrows the room for the name. Counts on a hovered row already stand to the left of its
    // buttons, so when there are counts their edge replaces the one set here.
    if (hovering)
        if (const QList<Button> shown = buttons(index); !shown.isEmpty())
            right = shown.first().rect.left() - 4;
    if (!shownCounts.isEmpty()) right = shownCounts.first().rect.left() - 4;

    const QFont caption2 = Font::style(TextStyle::caption2);
    const QStringList rowFacts = local ? facts(ref) : QStringList();
    // Nothing is said about a tag while there is no list of remote tags to compare with. The note
    // also gives way to the row's buttons on hover.
    const bool notPushedTag = ref.kind == BranchRef::Kind::tag && !hovering &&
                              BranchState::of(m_model).remoteTags() &&
                              !BranchState::of(m_model).remoteTags()->contains(ref.name);
    if (notPushedTag) {
        const QString text = tr("not pushed");
        painter.setFont(caption2);
        painter.setPen(Tokens::color(Color::inkTertiary, this));
        const int width = QFontMetrics(caption2).horizontalAdvance(text);
        painter.drawText(QRect(right - width, rect.top(), width, rect.height()), Qt::AlignVCenter, text);
        right -= width + contentSpacing;
    }

    QFont nameFont = Font::style(TextStyle::callout);
    if (current) nameFont.setWeight(QFont::DemiBold);
    // Facts are told apart by their translated text, here and for "upstream gone" below, so these
    // strings must match the ones in facts().
    const bool merged = rowFacts.contains(tr("merged"));
    const QFontMetrics nameMetrics(nameFont);
    const QString name =
        nameMetrics.elidedText(local ? ref.name : ref.localName(), Qt::ElideMiddle, qMax(0, right - left));
    const int nameHeight = nameMetrics.height();
    const int factsHeight = rowFacts.isEmpty() ? 0 : 1 + QFontMetrics(caption2).height();
    // Centres name and facts as one block: in a row 36 high, with a name 16 high and facts taking
    // 1 + 13, the block starts at (36 - 16 - 14) / 2 = 3.
    const int top = rect.top() + (rect.height() - nameHeight - factsHeight) / 2;
    painter.setFont(nameFont);
    painter.setPen(Tokens::color(merged ? Color::inkSecondary : Color::ink, this));
    // Drawing at a point places the baseline there, so the ascent is added to the top of the line.
    painter.drawText(QPoint(left, top + nameMetrics.ascent()), name);

    if (rowFacts.isEmpty()) return;
    painter.setFont(caption2);
    const QFontMetrics factMetrics(caption2);
    int x = left;
    const int baseline = top + nameHeight + 1 + factMetrics.ascent();
    // Stops once x reaches the right limit. The fact that crosses it is shortened to the room
    // left, and later ones are dropped.
    for (qsizetype fact = 0; fact < rowFacts.size() && x < right; ++fact) {
        if (fact > 0) {
            painter.setPen(Tokens::color(Color::inkTertiary, this));
            painter.drawText(x, baseline, QStringLiteral("\u00b7"));
            x += factMetrics.horizontalAdvance(QStringLiteral("\u00b7")) + 4;
        }
        const bool gone = rowFacts[fact] == tr("upstream gone");
        painter.setPen(Tokens::color(gone ? Color::warning : Color::inkTertiary, this));
        const QString text = factMetrics.elidedText(rowFacts[fact], Qt::ElideRight, qMax(0, right - x));
        painter.drawText(x, baseline, text);
        x += factMetrics.horizontalAdvance(text) + 4;
    }
}

void BranchList::paintStash(QPainter& painter, const Stash& stash, const QRect& rect) const {
    const int side = lineHeight(TextStyle::caption) - 2;
    // Half of the rowPadding that heightOfRow counts for two lines, so the text has equal room
    // above and below when those lines set the height.
    const int top = rect.top() + 3;
    painter.drawPixmap(rect.left() + rowPadding + (iconFrame - side) / 2, top + 2,
                       Symbols::pixmap(QStringLiteral("tray.and.arrow.down"),
                                       Tokens::color(Color::inkTertiary, this), side,
                                       painter.device()->devicePixelRatioF()));
    const int left = rect.left() + rowPadding + iconFrame + contentSpacing;
    const int width = rect.right() - rowPadding - left;
    const QFont callout = Font::style(TextStyle::callout);
    const QFontMetrics messageMetrics(callout);
    painter.setFont(callout);
    painter.setPen(Tokens::color(Color::ink, this));
    painter.drawText(left, top + messageMetrics.ascent(),
                     messageMetrics.elidedText(stash.message, Qt::ElideRight, width));

    // Where it was made: its branch in the warning colour when that is not the branch checked out.
    const QFont caption2 = Font::style(TextStyle::caption2);
    const QFontMetrics originMetrics(caption2);
    painter.setFont(caption2);
    const int baseline = top + messageMetrics.height() + 1 + originMetrics.ascent();
    const QString branch = stash.branch.value_or(tr("detached HEAD"));
    // Both sides are optional, and two empty ones are equal: a stash made on a detached HEAD keeps
    // the quiet colour while HEAD is detached.
    painter.setPen(Tokens::color(
        stash.branch == BranchState::of(m_model).branch() ? Color::inkTertiary : Color::warning, this));
    // Cut in the middle, as the branch rows are: names that share a start differ at their end.
    const QString shownBranch = originMetrics.elidedText(branch, Qt::ElideMiddle, width);
    painter.drawText(left, baseline, shownBranch);
    const QString rest = QStringLiteral(" \u00b7 %1 \u00b7 %2")
                             .arg(RelativeTime::string(stash.date, MinuteTicker::shared().now(), QLocale()),
                                  stash.fileCount == 1 ? tr("1 file") : tr("%1 files").arg(stash.fileCount));
    // The branch may take the whole width first; age and file count get what remains, which can be
    // nothing.
    const int restLeft = left + originMetrics.horizontalAdvance(shownBranch);
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    painter.drawText(restLeft, baseline,
                     originMetrics.elidedText(rest, Qt::ElideRight, qMax(0, left + width - restLeft)));
}

void BranchList::paintButtons(QPainter& painter, int index) const {
    for (const Button& button : buttons(index)) {
        if (!button.symbol.isEmpty()) {
            const int side = 12;
            painter.drawPixmap(button.rect.center().x() - side / 2 + 1,
                               button.rect.center().y() - side / 2 + 1,
                               Symbols::pixmap(button.symbol, Tokens::color(Color::inkSecondary, this), side,
                                               painter.device()->devicePixelRatioF()));
            continue;
        }
        // A button on a header is drawn as plain text, while text buttons on other rows get the
        // style's push button look.
        if (m_entries[index].kind == Kind::header) {
            painter.setFont(Font::style(TextStyle::caption));
            painter.setPen(Tokens::color(Color::inkSecondary, this));
            painter.drawText(button.rect, Qt::AlignCenter, button.text);
            continue;
        }
        QStyleOptionButton option;
        option.initFrom(viewport());
        // initFrom has filled in the whole viewport's rectangle, so the button's own has to be set
        // after it.
        option.rect = button.rect;
        option.text = button.text;
        option.fontMetrics = QFontMetrics(Font::style(TextStyle::caption));
        // The style may change the painter's state while it draws, so that state is put back for
        // the next button.
        painter.save();
        painter.setFont(Font::style(TextStyle::caption));
        style()->drawControl(QStyle::CE_PushButton, &option, &painter, viewport());
        painter.restore();
    }
}

// --- events ---

void BranchList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return PaintedListView::mousePressEvent(event);
    const int index = entryAt(event->position().toPoint());
    if (index < 0) return;
    // Buttons come before the row, so a click on one does not also activate the row. The loop
    // keeps its own list of buttons, so an action that rebuilds the rows does not destroy itself
    // while it runs.
    for (const Button& button : buttons(index))
        if (button.rect.contains(event->position().toPoint())) return button.action();
    activate(index);
}

void BranchList::contextMenuEvent(QContextMenuEvent* event) {
    const int index = entryAt(painted().menuPoint(event));
    if (index < 0) return;
    QMenu menu;
    fillMenu(menu, index);
    if (!menu.isEmpty()) menu.exec(painted().menuGlobalPos(event));
}

bool BranchList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = entryAt(help->pos());
        QString text;
        // The area starts as the whole row and shrinks to the button or count under the pointer.
        // Qt hides the tooltip when the pointer leaves it, so moving on to a neighbouring part can
        // bring up that part's own text.
        QRect area = entryRect(index);
        for (const Button& button : buttons(index))
            if (button.rect.contains(help->pos()))
                std::tie(text, area) = std::pair(button.toolTip, button.rect);
        for (const Count& count : counts(index))
            if (count.rect.contains(help->pos())) std::tie(text, area) = std::pair(count.toolTip, count.rect);
        // Elsewhere on a row the tooltip gives the full name or message, which the painted text
        // may have cut short. The index is tested first because m_entries is read directly here.
        if (text.isEmpty() && index >= 0) {
            if (const BranchRef* ref = refOf(m_entries[index])) text = ref->name;
            if (const Stash* stash = stashOf(m_entries[index])) text = stash->message;
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), plainToolTip(text), viewport(), area);
        return true;
    }
    return PaintedListView::viewportEvent(event);
}

} // namespace corvask
