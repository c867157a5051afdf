/*
 * Builds the toolbar's items once, in the constructor, then keeps them in step with the models: a
 * change signalled by the worktrees, the branch, the review, the running operation, the window's
 * presentation or the preferences leads to rebuild(), which sets visibility, labels, tips and the
 * worktree menu from current values. Clicks go the other way, into a model, a preference or the
 * window state, and the toolbar follows once that change is signalled back. The tally of
 * unresolved notes is carried from one rebuild to the next, so it must be adjusted or dropped
 * before the rebuild that reads it. Two static text helpers of RepositoryWindow are defined here
 * too.
 */
#include "app/shell/repository_toolbar.h"

#include "app/model/branch_state.h"
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/repository_events.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/shell/repository_window.h"
#include "app/shell/window_state.h"
#include "app/ui/key_chords.h"
#include "app/ui/segmented_control.h"
#include "app/ui/spinner.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "app/ui/toolbar_button.h"
#include "kit/git/worktree.h"
#include "kit/review/note_tally.h"
#include "kit/review/review_record.h"

#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QPainter>

namespace corvask {

namespace {

const QString separator = QStringLiteral(" \u00b7 ");

// Menu texts are the worktree's own words: an "&" is not a mnemonic.
QString literal(QString text) {
    // The argument is a copy, changed in place: "fix&test" becomes "fix&&test", which Qt draws
    // with one ampersand. Unescaped, the sign would vanish and the letter after it would become a
    // mnemonic.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The chord's wording comes from KeyChords, so the tips spell out no keys of their own.
QString withChord(const QString& text, ActionId chord) {
    return text + QStringLiteral(" (") + KeyChords::text(chord) + QLatin1Char(')');
}

QString folderName(const QString& path) {
    QString trimmed = path;
    // QFileInfo::fileName() is empty for a path that ends in a slash, so "/work/app/" is cut to
    // "/work/app" and gives "app". The size check leaves a lone "/" whole.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return QFileInfo(trimmed).fileName();
}

// Gives the state as the raw string that rowText() compares with; no state stays absent.
std::optional<QString> agentStateText(const std::optional<AgentState>& state) {
    if (!state) return std::nullopt;
    return AgentStates::rawValue(*state);
}

// Absent when the record holds no arrival for this worktree; otherwise the number that is shown as
// "R3" or the like.
std::optional<qint64> unreadRound(const RepositoryModel* model, const QString& worktree) {
    const std::optional<RoundArrival> arrival = ReviewState::of(*model).record().arrival(worktree);
    if (!arrival) return std::nullopt;
    return arrival->round.number;
}

// What the worktree menu counts: each worktree's unresolved notes.
const QString& worktreeOf(const ReviewNote& note) {
    return note.worktree;
}

// Goes with worktreeOf: the full count and the note-by-note adjustment must be given the same
// pair, or an adjusted tally would drift from a fresh one.
bool isCounted(const ReviewNote& note) {
    return note.isUnresolved();
}

} // namespace

// A worktree without a branch reads "detached". A linked one is told apart by its folder: branch
// "fix" at "/work/app-fix" gives "fix · app-fix".
QString RepositoryWindow::worktreeTitle(const Worktree& worktree) {
    const QString branch = worktree.branch.value_or(QStringLiteral("detached"));
    if (worktree.isMain) return branch + QStringLiteral(" (main worktree)");
    return branch + separator + folderName(worktree.path);
}

// An open review decides first, so its tip offers closing even while a round is unread. With the
// review closed and round 3 unread, the tip starts "Round 3 arrived."
QString RepositoryWindow::reviewHelp(bool isReviewing, std::optional<qint64> unreadRound) {
    if (isReviewing) return withChord(QStringLiteral("Close the review"), ActionId::toggleReview);
    if (!unreadRound)
        return withChord(QStringLiteral("Review the changes beside the terminal"), ActionId::toggleReview);
    return withChord(QStringLiteral("Round %1 arrived. Review what changed").arg(*unreadRound),
                     ActionId::toggleReview);
}

// Parts that have nothing to say are left out, so no separator is left dangling. The title "fix ·
// app-fix" with a waiting agent, round 3 and 2 notes gives "fix · app-fix · needs permission · R3
// new · 2 open"; with none of these it stays the bare title.
QString RepositoryToolbar::rowText(const QString& title, const std::optional<QString>& agentState,
                                   std::optional<qint64> unreadRound, qsizetype noteCount) {
    QStringList parts{title};
    // An absent state equals neither string, so a worktree without an agent adds no word, and
    // neither does a state other than these two.
    if (agentState == QStringLiteral("busy"))
        parts.append(QStringLiteral("working"));
    else if (agentState == QStringLiteral("waiting"))
        parts.append(QStringLiteral("needs permission"));
    if (unreadRound) parts.append(QStringLiteral("R%1 new").arg(*unreadRound));
    if (noteCount > 0) parts.append(QStringLiteral("%1 open").arg(noteCount));
    return parts.join(separator);
}

// Items stand left to right in the order they are added. The first rebuild() comes last because it
// reaches through the item pointers and their actions, which must exist by then.
RepositoryToolbar::RepositoryToolbar(RepositoryModel* model, WindowState* state, QWidget* parent)
    : QToolBar(QStringLiteral("Toolbar"), parent), m_model(model), m_state(state) {
    setObjectName(QStringLiteral("repositoryToolbar"));
    setMovable(false);
    setFloatable(false);
    // Keeps a right click from reaching the main window, whose own menu could hide the toolbar.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setContentsMargins(6, 3, 8, 4);
    layout()->setSpacing(2);

    m_worktree = new ToolbarButton(QStringLiteral("arrow.triangle.branch"), this);
    m_worktree->setToolTip(QStringLiteral("Switch worktree"));
    m_worktreeMenu = new QMenu(m_worktree);
    m_worktree->setMenu(m_worktreeMenu);
    // The button has no action of its own: a press opens the menu at once.
    m_worktree->setPopupMode(QToolButton::InstantPopup);
    add(m_worktree);

    // The expanding blank takes the free width and pushes what follows to the right edge. It goes
    // in by addWidget() rather than add(), so shownItems() does not list it.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    addWidget(spacer);

    m_picker = new SegmentedControl({QStringLiteral("Changes"), QStringLiteral("History")}, this);
    m_picker->setAccessibleName(QStringLiteral("Show"));
    m_picker->setToolTip(
        withChord(QStringLiteral("Show the changes, or the commit history"), ActionId::toggleHistory));
    // Index 0 is the changes and 1 the history, the same order in which rebuild() sets the current
    // segment.
    connect(m_picker, &SegmentedControl::chosen, this, [this](int index) {
        if (index == 1) {
            WindowPresentation::of(*m_model)->showHistory();
        } else {
            WindowPresentation::of(*m_model)->setShowsHistory(false);
        }
    });
    add(m_picker);

    m_split = new ToolbarButton(QStringLiteral("rectangle.split.2x1"), this);
    m_split->setLabel(QStringLiteral("Side by Side"));
    m_split->setCheckable(true);
    m_split->setToolTip(QStringLiteral("Side-by-side diff when there is room; unified otherwise"));
    // Its state, however it changed (a click, the keyboard, assistive technology), is the setting.
    connect(m_split, &QToolButton::toggled, this,
            [](bool split) { Preferences::shared().setSplitDiff(split); });
    add(m_split);

    m_busy = new Spinner(Spinner::Look::ring, QSize(24, 28), this);
    add(m_busy);

    m_fetch = new ToolbarButton(QStringLiteral("arrow.down.circle"), this);
    m_fetch->setLabel(QStringLiteral("Fetch"));
    // Dropping the task does not cancel it: a QCoro coroutine runs on to its end after its Task is
    // destroyed. The pull, the push and the opening of the review are started the same way.
    connect(m_fetch, &QToolButton::clicked, this, [this] { QCoro::Task<> fetching = m_model->fetch(); });
    add(m_fetch);

    m_sync = new ToolbarButton(QStringLiteral("arrow.triangle.2.circlepath"), this);
    m_sync->setLabel(QStringLiteral("Sync…"));
    // The click just raises the request in the window's presentation; no sync starts here. Force
    // Push works alike.
    connect(m_sync, &QToolButton::clicked, this,
            [this] { WindowPresentation::of(*m_model)->setAsksToSync(true); });
    add(m_sync);

    m_forcePush = new ToolbarButton(QStringLiteral("arrow.up.to.line"), this);
    m_forcePush->setLabel(QStringLiteral("Force Push…"));
    connect(m_forcePush, &QToolButton::clicked, this,
            [this] { WindowPresentation::of(*m_model)->setAsksToForcePush(true); });
    add(m_forcePush);

    m_pull = new ToolbarButton(QStringLiteral("arrow.down.to.line"), this);
    connect(m_pull, &QToolButton::clicked, this,
            [this] { QCoro::Task<> pulling = RepositoryEvents::runPull(m_model); });
    // The alert shows a failed pull of this window's model, from here, the palette or a menu.
    connect(&RepositoryEvents::shared(), &RepositoryEvents::pullEnded, this,
            [this](RepositoryState* pulled, const std::optional<QString>& failure) {
                // The signal is shared by the repositories of the whole application, so pulls of
                // other models are passed over. The failure is handed on as it comes, absent
                // included. The window state is a guarded pointer and may be gone by then.
                if (pulled == m_model && m_state) m_state->setPullFailure(failure);
            });
    add(m_pull);

    m_push = new ToolbarButton(QStringLiteral("arrow.up.to.line"), this);
    connect(m_push, &QToolButton::clicked, this, [this] { QCoro::Task<> pushing = m_model->push(); });
    add(m_push);

    m_terminal = new ToolbarButton(QStringLiteral("sidebar.left"), this);
    connect(m_terminal, &QToolButton::clicked, this,
            [this] { WindowPresentation::of(*m_model)->toggleTerminal(); });
    add(m_terminal);

    m_review = new ToolbarButton(QStringLiteral("sidebar.right"), this);
    m_review->setAccessibleName(QStringLiteral("Review"));
    connect(m_review, &QToolButton::clicked, this, &RepositoryToolbar::toggleReview);
    add(m_review);

    for (auto changed : {&WorktreeState::worktreesChanged, &WorktreeState::selectedPathChanged})
        connect(&WorktreeState::of(*model), changed, this, &RepositoryToolbar::rebuild);
    for (auto changed :
         {&BranchState::remoteNamesChanged, &BranchState::branchChanged, &BranchState::trackingChanged})
        connect(&BranchState::of(*model), changed, this, &RepositoryToolbar::rebuild);
    // Before the rebuild that follows it: a change of the record is the one that changes the counts,
    // and a change of one note changes them by that note.
    connect(&ReviewState::of(*model), &ReviewState::recordChanged, this, [this] {
        // With a tally at hand and a change that names one note, the counts are adjusted without
        // walking the record. In the other cases the tally is dropped, and rebuildWorktreeMenu()
        // counts afresh.
        const std::optional<NoteChange>& change = ReviewState::of(*m_model).noteChange();
        if (m_noteCounts && change)
            followTally(*m_noteCounts, *change, worktreeOf, isCounted);
        else
            m_noteCounts.reset();
    });
    // Qt calls the slots of a signal in the order they were connected. Connected above the tally's
    // handler, rebuild() would read the counts of the previous record.
    for (auto changed : {&ReviewState::recordChanged, &ReviewState::isReviewingChanged})
        connect(&ReviewState::of(*model), changed, this, &RepositoryToolbar::rebuild);
    connect(&OperationStatus::of(*model), &OperationStatus::operationChanged, this,
            &RepositoryToolbar::rebuild);
    for (auto changed : {&WindowPresentation::showsHistoryChanged, &WindowPresentation::hidesTerminalChanged})
        connect(WindowPresentation::of(*model), changed, this, &RepositoryToolbar::rebuild);
    connect(&Preferences::shared(), &Preferences::splitDiffChanged, this, &RepositoryToolbar::rebuild);
    connect(&RepositoryEvents::shared(), &RepositoryEvents::sessionsChanged, this,
            [this](RepositoryState* changed) {
                // Sessions of other repositories come through this shared signal too.
                if (changed == m_model) rebuild();
            });
    rebuild();
}

// A widget in a QToolBar is shown or hidden through the action that addWidget() returns, not by
// its own setVisible(), so the action is kept for rebuild(). The list keeps the order, which a
// QHash does not.
void RepositoryToolbar::add(QWidget* item) {
    m_items.insert(item, addWidget(item));
    m_order.append(item);
}

// A widget that did not go through add() has no action here and counts as not shown.
bool RepositoryToolbar::shows(QWidget* item) const {
    QAction* action = m_items.value(item);
    return action && action->isVisible();
}

QList<QWidget*> RepositoryToolbar::shownItems() const {
    QList<QWidget*> shown;
    for (QWidget* item : m_order)
        if (shows(item)) shown.append(item);
    return shown;
}

// Reads its values anew instead of taking them from the signal, so it does not matter which signal
// called it, and several in a row do no harm beyond the repeated work.
void RepositoryToolbar::rebuild() {
    const bool reviewing = ReviewState::of(*m_model).isReviewing();
    const bool history = WindowPresentation::of(*m_model)->showsHistory();
    const Repository::Tracking& tracking = BranchState::of(*m_model).tracking();
    const bool diverged = BranchState::of(*m_model).hasDiverged();
    // The item must have been added with add(); for another widget the lookup gives a null action.
    auto show = [this](QWidget* item, bool shown) { m_items.value(item)->setVisible(shown); };

    rebuildWorktreeMenu();

    show(m_picker, reviewing);
    m_picker->setCurrent(history ? 1 : 0);
    show(m_split, reviewing && !history);
    // When the value differs, setChecked() emits toggled, whose handler writes the same value back
    // to the preferences. An unchanged button emits nothing, so this does not go round in circles.
    m_split->setChecked(Preferences::shared().splitDiff());
    show(m_busy, OperationStatus::of(*m_model).operation().has_value());

    const qsizetype remotes = BranchState::of(*m_model).remoteNames().size();
    // None or one remote gives plain "Fetch"; three give "Fetch from all 3 remotes".
    m_fetch->setToolTip(remotes < 2 ? QStringLiteral("Fetch")
                                    : QStringLiteral("Fetch from all %1 remotes").arg(remotes));

    const QString branch = BranchState::of(*m_model).branch().value_or(QStringLiteral("The branch"));
    const QString upstream = tracking.upstream.value_or(QStringLiteral("origin"));
    // Sync and Force Push take the place of Pull and Push: the two pairs hang on the same flag
    // with opposite signs, so exactly one pair is shown.
    show(m_sync, diverged);
    m_sync->setToolTip(
        QStringLiteral("%1 and %2 have both moved: rebase onto it, or merge it in").arg(branch, upstream));
    show(m_forcePush, diverged);
    m_forcePush->setToolTip(
        QStringLiteral("Push over what %1 has, after rewriting the branch here").arg(upstream));

    show(m_pull, !diverged);
    m_pull->setLabel(tracking.behind < 1 ? QStringLiteral("Pull")
                                         : QStringLiteral("Pull %1").arg(tracking.behind));
    m_pull->setToolTip(tracking.behind < 1 ? QStringLiteral("Pull")
                                           : QStringLiteral("Pull %1 commits").arg(tracking.behind));
    show(m_push, !diverged);
    m_push->setLabel(tracking.ahead < 1 ? QStringLiteral("Push")
                                        : QStringLiteral("Push %1").arg(tracking.ahead));
    // The label goes by the commits ahead, the tip by the upstream: without one, a push also has
    // to set it, whatever the count.
    m_push->setToolTip(tracking.upstream ? QStringLiteral("Push %1 commits").arg(tracking.ahead)
                                         : QStringLiteral("Push and set upstream"));

    const bool hides = WindowPresentation::of(*m_model)->hidesTerminal();
    show(m_terminal, reviewing);
    m_terminal->setSymbol(hides ? QStringLiteral("sidebar.left") : QStringLiteral("sidebar.left.fill"));
    m_terminal->setAccessibleName(hides ? QStringLiteral("Show Terminal") : QStringLiteral("Hide Terminal"));
    m_terminal->setToolTip(hides ? withChord(QStringLiteral("Show the terminal"), ActionId::toggleTerminal)
                                 : withChord(QStringLiteral("Hide the terminal to focus on the review"),
                                             ActionId::toggleTerminal));

    const std::optional<qint64> unread = unreadRound(m_model, WorktreeState::of(*m_model).selectedPath());
    m_review->setSymbol(reviewing ? QStringLiteral("sidebar.right.fill") : QStringLiteral("sidebar.right"));
    // The badge is for the selected worktree's round and shows while the review is closed: round 3
    // reads "R3". Opening the review takes it away even if the round is still unread.
    m_review->setBadge(!reviewing && unread ? std::optional(QStringLiteral("R%1").arg(*unread))
                                            : std::nullopt);
    m_review->setToolTip(RepositoryWindow::reviewHelp(reviewing, unread));
}

// Clearing deletes the old rows along with their connections, so rows do not pile up over
// rebuilds. When the selected path is not among the worktrees, `current` stays empty: no row is
// ticked, the Remove row is left out and the button reads "Worktree".
void RepositoryToolbar::rebuildWorktreeMenu() {
    const QString selected = WorktreeState::of(*m_model).selectedPath();
    std::optional<Worktree> current;
    m_worktreeMenu->clear();
    // Counted once for each record: the toolbar rebuilds on many of a load's signals, and a record of
    // tens of thousands of notes would be walked at each.
    if (!m_noteCounts)
        m_noteCounts = tallyNotes(ReviewState::of(*m_model).record().notes, worktreeOf, isCounted);
    for (const Worktree& worktree : WorktreeState::of(*m_model).worktrees()) {
        const QString title = RepositoryWindow::worktreeTitle(worktree);
        // value() gives 0 for a worktree without unresolved notes, and rowText() then leaves the
        // count out.
        const QString text =
            rowText(title, agentStateText(ReviewState::of(*m_model).worktreeAgentState(worktree.path)),
                    unreadRound(m_model, worktree.path), m_noteCounts->value(worktree.path));
        QAction* row = m_worktreeMenu->addAction(literal(text));
        row->setData(worktree.path);
        if (worktree.path == selected) {
            row->setIcon(Symbols::icon(QStringLiteral("checkmark"), Color::ink));
            current = worktree;
        }
        // The path is copied because the loop's worktree is gone by the time the row is triggered.
        // The model is the receiver, so the connection ends with it.
        connect(row, &QAction::triggered, m_model,
                [model = m_model, path = worktree.path] { model->selectWorktree(path); });
    }
    m_worktreeMenu->addSeparator();
    m_worktreeMenu->addAction(QStringLiteral("New Worktree…"), this,
                              [this] { m_state->setNewWorktree(true); });
    // Git does not remove a main worktree, so it gets no such row. The copy ties the row to the
    // worktree it names, not to whatever is selected later.
    if (current && !current->isMain) {
        const Worktree chosen = *current;
        m_worktreeMenu->addAction(literal(QStringLiteral("Remove %1…").arg(folderName(chosen.path))), this,
                                  [this, chosen] { m_state->setRemoving(chosen); });
    }
    m_worktree->setLabel(current ? RepositoryWindow::worktreeTitle(*current) : QStringLiteral("Worktree"));
}

// Closing just clears the flag, while opening goes through the model's coroutine. The button
// itself changes in the rebuild that isReviewingChanged brings.
void RepositoryToolbar::toggleReview() {
    if (ReviewState::of(*m_model).isReviewing()) {
        ReviewState::of(*m_model).setIsReviewing(false);
        return;
    }
    QCoro::Task<> opening = m_model->openReview();
}

// The base class is not called, so the style draws no frame or background of its own. The hairline
// is the bottom pixel row: y 39 at a height of 40.
void RepositoryToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::canvas, this));
    painter.fillRect(QRect(0, height() - 1, width(), 1), Tokens::color(Color::hairline, this));
}

} // namespace corvask
