/*
 * Lets the user plan a rebase of the commits after a base, then runs the plan or sends it to the
 * agent. load() fills m_rows; build() checks whether the range can be offered and, if so, shows it
 * in a list. RebasePlanModel keeps no copy: it reads and reorders the sheet's m_rows. A change of
 * action goes through setAction() and a full render, while a move goes through the model and
 * reorder(), which keeps the list and replaces its row widgets. Both paths call normalize(), so
 * afterwards the first kept row is no squash or fixup.
 */
#include "app/views/sheets/interactive_rebase_sheet.h"

#include "app/model/branch_state.h"
#include "app/model/git_pool.h"
#include "app/model/history_operations.h"
#include "app/model/review_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"
#include "app/ui/tokens.h"
#include "app/views/sheets/close_when_git_ends.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_texts.h"
#include "kit/history/commit_count.h"
#include "kit/review/abbreviating_home.h"
#include "kit/review/agent_request.h"

#include <QAbstractListModel>
#include <QDir>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace corvask {

// The plan as a list model, so the list view can drag rows; each row is drawn by its RebaseRow.
class RebasePlanModel : public QAbstractListModel {
  public:
    explicit RebasePlanModel(InteractiveRebaseSheet* sheet) : QAbstractListModel(sheet), sheet(sheet) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(sheet->rows().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        // The same 34 pixels per row go into listHeight(); change both together.
        if (role == Qt::SizeHintRole) return QSize(0, 34);
        if (role == Qt::AccessibleTextRole) return RebaseRow::spokenName(sheet->rows().value(index.row()));
        // What a drag carries; the row itself is drawn by its widget.
        if (role == Qt::EditRole) return sheet->rows().value(index.row()).commit.hash;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Rows can be dragged but not dropped on. The space between them, the invalid index, takes
        // the drop, so a drag reorders rows and does not overwrite one.
        return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags | Qt::ItemIsDropEnabled;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    // Moves the rows in the plan and tells the view, so its index widgets and selection move along.
    bool moveRows(const QModelIndex& source, int from, int count, const QModelIndex& destination,
                  int to) override {
        // Qt wants the change enclosed by beginMoveRows and endMoveRows, and no endMoveRows after
        // a refused begin. Hence the checks come first, and m_rows is untouched when this returns
        // false.
        if (source.isValid() || destination.isValid() ||
            !canMove(int(sheet->rows().size()), from, count, to) ||
            !beginMoveRows({}, from, from + count - 1, {}, to))
            return false;
        sheet->reorder(from, count, to);
        endMoveRows();
        // Only after endMoveRows do the model's indexes match the new order, and showRowViews()
        // places each widget by index.
        sheet->showRowViews();
        return true;
    }
    // to is a gap counted before the move, so the gaps beside and inside the moved block change
    // nothing. With 4 rows, from 1 and count 1, to may be 0, 3 or 4, while 1 and 2 are refused.
    static bool canMove(int size, int from, int count, int to) {
        return from >= 0 && count > 0 && from + count <= size && to >= 0 && to <= size &&
               !(to >= from && to <= from + count);
    }
    void reload() {
        beginResetModel();
        endResetModel();
    }

  private:
    InteractiveRebaseSheet* sheet;
};

// The rows are widgets; under them the list paints only the selection, in the tokens' fill that
// their token-coloured texts read on in either appearance.
class RebasePlanDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, Tokens::color(Color::selectionFill, option.widget));
    }
};

InteractiveRebaseSheet::InteractiveRebaseSheet(RepositoryState* model, Commit base, SheetDismiss dismiss,
                                               QWidget* parent)
    : OperationSheet(std::move(dismiss), parent), m_model(model), m_base(std::move(base)),
      m_plan(new RebasePlanModel(this)) {
    for (auto changed : {&BranchState::branchChanged, &BranchState::trackingChanged})
        connect(&BranchState::of(*model), changed, this, &InteractiveRebaseSheet::render);
    followAgents(model);
    render();
    load();
}

// Gathers the results in locals and fills the members after the last wait, so a render in between
// still finds m_loaded false and shows the spinner. Each wait is followed by a test of self, as
// the sheet may be deleted meanwhile.
QCoro::Task<> InteractiveRebaseSheet::load() {
    QPointer<InteractiveRebaseSheet> self(this);
    struct Reading {
        bool headHasBase;
        std::optional<int> count;
    };
    auto reading = onGitPool(
        this, [repository = Repository(WorktreeState::of(*m_model).selectedPath()), hash = m_base.hash] {
            return Reading{repository.isAncestor(hash, QStringLiteral("HEAD")),
                           countCommits(repository, hash + QStringLiteral("..HEAD"))};
        });
    const Reading read = co_await reading;
    if (!self) co_return;
    QCoro::Task<std::optional<QList<Commit>>> listing =
        HistoryOperations::of(*m_model).interactiveRebaseCommits(m_base);
    const std::optional<QList<Commit>> commits = co_await listing;
    if (!self) co_return;
    m_headHasBase = read.headHasBase;
    m_commitsAfterBase = read.count;
    // A failed listing adds no rows; build() notices it because a count above zero then exceeds
    // m_rows.size().
    for (const Commit& commit : commits.value_or(QList<Commit>()))
        m_rows.append(Row::of(commit));
    m_loaded = true;
    render();
}

// Gives -1 for an empty plan and for one where each row is dropped.
int InteractiveRebaseSheet::firstKept(const QList<Row>& rows) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].action != RebaseStep::Action::drop) return i;
    return -1;
}

// Squash and fixup fold into the commit above, and the first kept row has none. Drop the first of
// pick, squash, pick and the plan becomes drop, pick, pick.
void InteractiveRebaseSheet::normalize(QList<Row>& rows) {
    const int first = firstKept(rows);
    if (first < 0) return;
    RebaseStep::Action& action = rows[first].action;
    if (action == RebaseStep::Action::squash || action == RebaseStep::Action::fixup)
        action = RebaseStep::Action::pick;
}

// Squash and fixup rows count in the total but in neither figure, as they end up inside another
// commit. Pick, squash, reword, drop makes 4 commits become 2, with 1 dropped.
QString InteractiveRebaseSheet::summary(const QList<Row>& rows) {
    qsizetype kept = 0, dropped = 0;
    for (const Row& row : rows) {
        if (row.action == RebaseStep::Action::pick || row.action == RebaseStep::Action::reword) ++kept;
        if (row.action == RebaseStep::Action::drop) ++dropped;
    }
    QString text = rows.size() == 1 ? QStringLiteral("1 commit becomes")
                                    : QStringLiteral("%1 commits become").arg(rows.size());
    text += QLatin1Char(' ') + SheetTexts::commits(kept);
    if (dropped > 0)
        text += QStringLiteral(", and %1 %2 dropped").arg(dropped).arg(dropped == 1 ? "is" : "are");
    return text + QLatin1Char('.');
}

QList<RebaseStep> InteractiveRebaseSheet::steps(const QList<Row>& rows) {
    QList<RebaseStep> steps;
    for (const Row& row : rows)
        steps.append({row.commit.hash, row.action,
                      row.action == RebaseStep::Action::reword ? std::optional(row.message) : std::nullopt});
    return steps;
}

QString InteractiveRebaseSheet::planLine(const Row& row) {
    QString line = RebaseStep::rawValue(row.action) + QLatin1Char(' ') + row.commit.shortHash() +
                   QLatin1Char(' ') + row.commit.subject;
    // Takes the first non-empty line only, which keeps each step on one line of the plan. A
    // message of two blank lines and then a subject shows the subject; an empty message leaves the
    // quotes empty.
    if (row.action == RebaseStep::Action::reword) {
        QString first;
        for (const QString& piece : row.message.split(QLatin1Char('\n')))
            if (!piece.isEmpty()) {
                first = piece;
                break;
            }
        line += QStringLiteral(" \u2192 \"") + first + QLatin1Char('"');
    }
    return line;
}

QString InteractiveRebaseSheet::plan(const QString& branch, const QString& baseShortHash,
                                     const QString& worktreeShown, const QList<Row>& rows) {
    QStringList lines;
    for (const Row& row : rows)
        lines.append(planLine(row));
    return QStringLiteral("Please rebase ") + branch + QStringLiteral(" interactively onto ") +
           baseShortHash + QStringLiteral(", in the worktree at ") + worktreeShown +
           QStringLiteral(", with this plan, oldest first:\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\nDo not push.");
}

// Three rows take 112 pixels and eight take 282; nine would need 316, so from there on the height
// stays at 300.
int InteractiveRebaseSheet::listHeight(qsizetype rows) {
    return int(std::min<qsizetype>(rows * 34 + 10, 300));
}

void InteractiveRebaseSheet::setAction(int row, RebaseStep::Action action) {
    if (row < 0 || row >= m_rows.size()) return;
    // A squash or fixup aimed at the first kept row is refused. One aimed at a dropped row above
    // it is accepted, and normalize() then makes it a pick, because that row is now the first kept
    // one.
    if (row == firstKept(m_rows) &&
        (action == RebaseStep::Action::squash || action == RebaseStep::Action::fixup))
        return;
    m_rows[row].action = action;
    normalize(m_rows);
    render();
}

// No render() here: neither the summary nor the state of the buttons depends on a message.
void InteractiveRebaseSheet::setMessage(int row, const QString& message) {
    if (row >= 0 && row < m_rows.size()) m_rows[row].message = message;
}

// Goes through the model rather than straight to reorder(), so the view hears of the move.
void InteractiveRebaseSheet::moveRows(int from, int count, int to) {
    m_plan->moveRows({}, from, count, {}, to);
}

// Expects a range that canMove() has accepted, between the model's begin and end of a move. to
// counts positions before the removal: row 0 moved to 3 is taken out first, so it goes in at 3 - 1
// = 2.
void InteractiveRebaseSheet::reorder(int from, int count, int to) {
    QList<Row> moving = m_rows.mid(from, count);
    m_rows.remove(from, count);
    const int at = to > from ? to - count : to;
    for (int i = 0; i < count; ++i)
        m_rows.insert(at + i, moving[i]);
    normalize(m_rows);
}

void InteractiveRebaseSheet::build(QVBoxLayout* stack) {
    const QString branch = SheetTexts::branch(BranchState::of(*m_model));
    addTitle(stack, QStringLiteral("Interactive rebase of ") + SheetTexts::commits(m_rows.size()) +
                        QStringLiteral(" on ") + branch);
    // Both pointers belong to the previous layout. If this pass offers no plan they stay null,
    // which showRowViews() and moveByKeyboard() check for.
    m_list = nullptr;
    m_summary = nullptr;
    bool offers = false;
    // The order of the checks counts. A count of 250 gets the limit message; a count of 12 with no
    // rows means the listing failed and gets the reading error. Only once the count is known and
    // covered by the rows does an empty list mean that the base is the newest commit.
    if (!m_loaded) {
        addSpinner(stack);
    } else if (!m_headHasBase) {
        addFact(stack, QStringLiteral("info.circle"),
                m_base.shortHash() + QStringLiteral(" is not on ") + branch +
                    QStringLiteral(", so there is nothing after it to rebase here."));
    } else if (!m_commitsAfterBase || *m_commitsAfterBase > rowLimit || *m_commitsAfterBase > m_rows.size()) {
        // A plan that leaves commits out would drop them, so the sheet offers none.
        addFact(stack, QStringLiteral("info.circle"),
                m_commitsAfterBase && *m_commitsAfterBase > rowLimit
                    ? QStringLiteral("More than %1 commits come after %2. Start from a later commit.")
                          .arg(rowLimit)
                          .arg(m_base.shortHash())
                    : QStringLiteral("Could not read the commits after %1.").arg(m_base.shortHash()));
    } else if (m_rows.isEmpty()) {
        addFact(stack, QStringLiteral("checkmark"),
                m_base.shortHash() + QStringLiteral(" is the newest commit on ") + branch +
                    QStringLiteral("; nothing comes after it."));
    } else if (std::any_of(m_rows.cbegin(), m_rows.cend(),
                           [](const Row& row) { return row.commit.isMerge(); })) {
        addFact(
            stack, QStringLiteral("info.circle"),
            QStringLiteral("A merge commit comes after ") + m_base.shortHash() +
                QStringLiteral(". An interactive rebase would flatten it, so start from a commit after the "
                               "merge."));
    } else {
        offers = true;
        addText(stack,
                QStringLiteral("Oldest first, as they will be replayed. Drag to reorder. Squash and Fixup "
                               "fold a commit into the one above it."));
        m_list = new QListView;
        m_list->setModel(m_plan);
        m_list->setDragDropMode(QAbstractItemView::InternalMove);
        m_list->setDefaultDropAction(Qt::MoveAction);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setFixedHeight(listHeight(m_rows.size()));
        m_list->setUniformItemSizes(true);
        m_list->setItemDelegate(new RebasePlanDelegate(m_list));
        m_list->installEventFilter(this);
        m_list->setAccessibleDescription(QStringLiteral("Alt+Up and Alt+Down move the chosen commit"));
        stack->addWidget(m_list);
        // Needs m_list to be set, and runs while m_summary is still null; the label made next
        // starts with the current text.
        showRows();
        m_summary = new TokenLabel(summary(m_rows), Color::ink, Font::style(TextStyle::callout));
        stack->addWidget(m_summary);
        const bool drops = std::any_of(m_rows.cbegin(), m_rows.cend(),
                                       [](const Row& row) { return row.action == RebaseStep::Action::drop; });
        addFact(stack, QStringLiteral("checkmark"),
                drops ? QStringLiteral("Dropping a commit takes its changes out of the files.")
                      : QStringLiteral("The files end up exactly as they are now."));
        // ahead counts the commits the upstream lacks. With 5 rows and ahead at 2, at least 3 of
        // the rows are already on the upstream, and rewriting those makes the histories diverge.
        const Repository::Tracking& tracking = BranchState::of(*m_model).tracking();
        if (tracking.upstream && tracking.ahead < m_rows.size())
            addFact(stack, QStringLiteral("exclamationmark.triangle"),
                    QStringLiteral("Some of these commits are on ") + *tracking.upstream +
                        QStringLiteral(". Pushing ") + branch +
                        QStringLiteral(" afterwards needs a force push."),
                    true);
        if (SheetTexts::agentAtWork(*m_model))
            addFact(stack, QStringLiteral("exclamationmark.triangle"), SheetTexts::agentWarning(), true);
    }
    SheetButtons* row = addButtons(stack);
    if (!offers) return;
    QPushButton* ask = row->addAction(QStringLiteral("Ask Agent"));
    ask->setToolTip(QStringLiteral("Type the plan into the agent; you press Return to send it"));
    connect(ask, &QPushButton::clicked, this, &InteractiveRebaseSheet::askAgent);
    QPushButton* run = row->addAction(QStringLiteral("Rebase"));
    // Since normalize() leaves no squash or fixup on the first kept row, an edited plan fails this
    // only when all its rows are dropped.
    const bool keeps = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row& row) {
        return row.action == RebaseStep::Action::pick || row.action == RebaseStep::Action::reword;
    });
    run->setEnabled(!m_working && keeps);
    row->setDefaultAction(run);
    connect(run, &QPushButton::clicked, this, &InteractiveRebaseSheet::rebase);
}

void InteractiveRebaseSheet::showRows() {
    m_plan->reload();
    showRowViews();
}

void InteractiveRebaseSheet::showRowViews() {
    // A move changes which row is first, and may have turned its squash into a pick, which the summary
    // counts; the rest of the sheet does not depend on the order.
    if (!m_list) return;
    if (m_summary) m_summary->setText(summary(m_rows));
    const int first = firstKept(m_rows);
    for (int i = 0; i < m_rows.size(); ++i) {
        // The widgets are made anew after a move, as the first kept row may be another one now;
        // setIndexWidget() deletes the widget it replaces.
        auto* view = new RebaseRow(m_rows[i], i == first);
        const QString hash = m_rows[i].commit.hash;
        // Rows are found by their commit, since a drag moves them.
        auto indexOf = [this, hash] {
            for (int j = 0; j < m_rows.size(); ++j)
                if (m_rows[j].commit.hash == hash) return j;
            // setAction() and setMessage() ignore this index.
            return -1;
        };
        connect(view, &RebaseRow::actionChosen, this,
                [this, indexOf](RebaseStep::Action action) { setAction(indexOf(), action); });
        connect(view, &RebaseRow::messageEdited, this,
                [this, indexOf](const QString& message) { setMessage(indexOf(), message); });
        m_list->setIndexWidget(m_plan->index(i), view);
    }
}

bool InteractiveRebaseSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return OperationSheet::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int step = key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? 1 : 0;
    // Arrow keys carry KeypadModifier on macOS, so it is masked out before the comparison.
    // Returning false leaves the key to the list, so plain Up and Down still change the current
    // row.
    if (step == 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return false;
    moveByKeyboard(m_list->currentIndex().row(), step);
    return true;
}

void InteractiveRebaseSheet::moveByKeyboard(int row, int step) {
    const int to = row + step;
    if (!m_list || row < 0 || to < 0 || to >= m_rows.size()) return;
    // moveRows() wants a gap in the old order, which for a step down lies one further on: row 1
    // going to 2 passes 3, while row 1 going to 0 passes 0.
    moveRows(row, 1, step < 0 ? to : to + 1);
    // The moved row stays the current one, where the next key goes on from.
    const QModelIndex moved = m_plan->index(to);
    m_list->setCurrentIndex(moved);
    m_list->scrollTo(moved);
}

void InteractiveRebaseSheet::rebase() {
    if (m_working) return;
    m_working = true;
    render();
    // The lambda captures nothing but this. A local used in it would be held by reference and
    // could be gone by the time it is called.
    closeWhenGitEnds(
        *m_model,
        [&] {
            return HistoryOperations::of(*m_model).interactiveRebase(m_base.hash, steps(m_rows),
                                                                     int(m_rows.size()));
        },
        dismissAction());
}

void InteractiveRebaseSheet::askAgent() {
    const QString text =
        plan(SheetTexts::branch(BranchState::of(*m_model)), m_base.shortHash(),
             abbreviatingHome(WorktreeState::of(*m_model).selectedPath(), QDir::homePath()), m_rows) +
        QLatin1Char('\n');
    ReviewOperations::of(*m_model).sendRequest(AgentRequest::sanitized(text));
    dismiss();
}

} // namespace corvask
