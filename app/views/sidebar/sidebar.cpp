/*
 * Stacks the branch header, the list of changes and the commit box, and keeps them in step with
 * the repository model. Model signals schedule list rebuilds or repaint the list, while the
 * setters for the sidebar's own view state rebuild at once and then emit viewStateChanged. The
 * filter and the viewed marks decide which files are shown and in which group, and keyboard
 * movement and "mark all" work on those same groups. Destructive actions pass through one
 * confirmation helper, whose pending state lives in members because the dialog does not block.
 * That view state is dropped when the sidebar is hidden by the program.
 */
#include "app/views/sidebar/sidebar.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/diff_section.h"
#include "app/model/history_state.h"
#include "app/model/hunk_stop.h"
#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/round_view.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/ui/alerts.h"
#include "app/ui/minute_ticker.h"
#include "app/ui/tokens.h"
#include "app/views/sidebar/commit_box.h"
#include "app/views/sidebar/copy_text.h"
#include "app/views/sidebar/section_header.h"
#include "app/views/sidebar/sidebar_header.h"
#include "app/views/sidebar/sidebar_list.h"
#include "kit/git/diff_scope.h"
#include "kit/git/file_navigation.h"
#include "kit/review/notes_markdown.h"

#include <QHideEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

// Leading and trailing spaces and tabs; line breaks stay.
QString trimmedFilter(const QString& text) {
    // QString::trimmed would strip line breaks too. A filter of blanks only, such as three spaces,
    // ends with start and end both at 3 and gives an empty text, which the callers treat as no
    // filter.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

Sidebar::Sidebar(RepositoryState* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new SidebarHeader(&BranchState::of(*model), this);
    column->addWidget(m_header);
    auto* hairline = new QWidget(this);
    hairline->setObjectName(QStringLiteral("sidebarHairline"));
    hairline->setFixedHeight(1);
    column->addWidget(hairline);
    // The list has the only stretch factor, so it takes the height that the header and commit box
    // leave over.
    m_list = new SidebarList(this);
    column->addWidget(m_list, 1);
    m_commitBox = new CommitBox(model, this);
    column->addWidget(m_commitBox);

    connect(&HistoryState::of(*model), &HistoryState::commitsChanged, m_list, &SidebarList::scheduleRebuild);
    // The loop needs signals of one and the same type; a signal with other arguments needs a
    // connect of its own.
    for (auto changed : {&ChangesState::changesChanged, &ChangesState::changesAreCurrentChanged})
        connect(&ChangesState::of(*model), changed, m_list, &SidebarList::scheduleRebuild);
    connect(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged, m_list,
            &SidebarList::scheduleRebuild);
    // Only the empty text waits for the first load: the rows of changes are the same either side.
    connect(&ChangesState::of(*model), &ChangesState::hasLoadedChanged, m_list, [this] {
        if (ChangesState::of(*m_model).changes().isEmpty()) m_list->scheduleRebuild();
    });
    connect(&ReviewState::of(*model), &ReviewState::recordChanged, m_list,
            &SidebarList::scheduleRebuildForRecord);
    for (auto changed : {&ReviewState::roundViewChanged, &ReviewState::ignoresWhitespaceChanged})
        connect(&ReviewState::of(*model), changed, m_list, &SidebarList::scheduleRebuild);
    // These signals cover both conditions read by showsCommitBox. A new condition there needs its
    // signal connected here, or the box keeps its old visibility.
    for (auto changed : {&ReviewState::recordChanged, &ReviewState::roundViewChanged,
                         &ReviewState::ignoresWhitespaceChanged})
        connect(&ReviewState::of(*model), changed, this, &Sidebar::updateCommitBox);
    connect(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged, this, &Sidebar::updateCommitBox);
    // A move of focus changes no rows, so a repaint of the viewport is enough. qOverload picks the
    // update() that takes no arguments.
    for (auto changed : {&ReviewState::focusedFileChanged, &ReviewState::focusedNoteChanged})
        connect(&ReviewState::of(*model), changed, m_list->viewport(), qOverload<>(&QWidget::update));
    // The signals report later changes only, so the present state is put in by hand once all
    // children exist.
    m_list->rebuild();
    updateCommitBox();
}

Sidebar::~Sidebar() {
    // A sidebar destroyed while on screen gets no hideEvent of its own, as ~QWidget runs after
    // this class's part is gone, so the listener is given back here.
    if (m_listening) MinuteTicker::shared().removeListener();
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::canvas, this));
    // Paints the line in the 1 px gap that the sidebarHairline widget reserves. QRect::bottom() is
    // the last row inside: a header 40 high at the top has bottom 39, so the line lies at 40.
    painter.fillRect(QRect(0, m_header->geometry().bottom() + 1, width(), 1),
                     Tokens::color(Color::hairline, this));
}

void Sidebar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Taken off screen by the window: the view state starts afresh next time.
    if (!event->spontaneous()) resetViewState();
    if (m_listening) MinuteTicker::shared().removeListener();
    m_listening = false;
}

void Sidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can come again without a hide between them. The flag keeps one add to one
    // remove, so this sidebar counts as one listener at most.
    if (!m_listening) MinuteTicker::shared().addListener();
    m_listening = true;
}

void Sidebar::resetViewState() {
    // Rejecting runs the finished handler of confirm with the destructive button not clicked, so
    // nothing is deleted or forgotten.
    if (m_confirmation) m_confirmation->reject();
    // The members are written directly rather than through the setters, so the list is rebuilt
    // once and not for each change.
    m_showsOutdated = false;
    m_deletion.reset();
    m_showsAllDiscards = false;
    m_forgettingDiscards = false;
    m_filter.clear();
    m_list->rebuild();
}

void Sidebar::setShowsOutdated(bool shows) {
    if (m_showsOutdated == shows) return;
    m_showsOutdated = shows;
    m_list->rebuild();
    Q_EMIT viewStateChanged();
}

void Sidebar::setShowsAllDiscards(bool shows) {
    if (m_showsAllDiscards == shows) return;
    m_showsAllDiscards = shows;
    m_list->rebuild();
    Q_EMIT viewStateChanged();
}

void Sidebar::setFilter(const QString& filter) {
    if (m_filter == filter) return;
    m_filter = filter;
    m_list->rebuild();
    Q_EMIT viewStateChanged();
}

bool Sidebar::listFocused() const {
    return m_list->hasFocus();
}

void Sidebar::updateCommitBox() {
    m_commitBox->setVisible(showsCommitBox());
}

bool Sidebar::showsCommitBox() const {
    return !ReviewState::of(*m_model).showsReviewPart() && !ReviewState::of(*m_model).ignoresWhitespace();
}

// Sorts the files that pass the filter into the two groups, keeping their order. Both lists must
// come in empty: the loop appends to them, and the shortcut leaves `viewed` untouched.
void Sidebar::splitVisible(QList<FileChanges>& toReview, QList<FileChanges>& viewed) const {
    const QList<FileChanges>& changes = ChangesState::of(*m_model).changes();
    // When showsFilter says no for this number of files, a filter text still held in m_filter is
    // ignored, so it cannot hide files.
    const QString needle = showsFilter(changes.size()) ? trimmedFilter(m_filter) : QString();
    // Nothing filtered out or viewed yet, as when a large change is first listed: the list itself,
    // shared rather than copied file by file.
    if (needle.isEmpty() && std::none_of(changes.cbegin(), changes.cend(), [this](const FileChanges& file) {
            return ReviewState::of(*m_model).isViewed(file);
        })) {
        toReview = changes;
        return;
    }
    for (const FileChanges& file : changes) {
        if (!needle.isEmpty() && !file.path().contains(needle, Qt::CaseInsensitive)) continue;
        (ReviewState::of(*m_model).isViewed(file) ? viewed : toReview).append(file);
    }
}

// Applies the same filter as splitVisible but keeps viewed and unviewed files together in the
// model's order. A change to the matching rule has to be made in both.
QList<FileChanges> Sidebar::visibleFiles() const {
    const QList<FileChanges>& changes = ChangesState::of(*m_model).changes();
    const QString needle = showsFilter(changes.size()) ? trimmedFilter(m_filter) : QString();
    if (needle.isEmpty()) return changes;
    QList<FileChanges> visible;
    for (const FileChanges& file : changes)
        if (file.path().contains(needle, Qt::CaseInsensitive)) visible.append(file);
    return visible;
}

QList<FileChanges> Sidebar::toReview() const {
    QList<FileChanges> toReview;
    QList<FileChanges> viewed;
    splitVisible(toReview, viewed);
    return toReview;
}

QList<FileChanges> Sidebar::viewedFiles() const {
    QList<FileChanges> toReview;
    QList<FileChanges> viewed;
    splitVisible(toReview, viewed);
    return viewed;
}

std::optional<QString> Sidebar::emptyText() const {
    // Looks at the unfiltered changes, so a filter that matches nothing gives no text here. Before
    // the first load an empty list says nothing yet about the repository.
    if (!ChangesState::of(*m_model).changes().isEmpty() || !ChangesState::of(*m_model).hasLoaded())
        return std::nullopt;
    switch (ReviewState::of(*m_model).scope()) {
    case DiffScope::uncommitted:
        return QStringLiteral("No uncommitted changes.");
    case DiffScope::staged:
        return QStringLiteral("Nothing is staged.");
    case DiffScope::branch:
        return QStringLiteral("No changes since the base.");
    }
    return std::nullopt;
}

QList<DiscardRecord> Sidebar::listedDiscards(const QList<DiscardRecord>& discards) const {
    // The limit of five pairs with the count of 6 in discardActions: with five discards nothing is
    // cut and no switch is offered, with six the last one is left out until "Show All".
    if (m_showsAllDiscards || discards.size() <= 5) return discards;
    return discards.first(5);
}

SectionHeader Sidebar::sectionHeader(const QString& title, qsizetype count, std::optional<bool> expanded,
                                     const QList<SectionAction>& actions) {
    return SectionHeader{title, count, expanded, actions};
}

QList<SectionAction> Sidebar::openNotesActions(const QList<ReviewNote>& open) {
    // The callbacks hold copies, since they run later from a menu. They act on the notes as listed
    // when the header was built, and the model is tested at the click because it may be gone by
    // then.
    RepositoryPointer model = m_model;
    return {{QStringLiteral("Resolve All"), false,
             [model, open] {
                 if (model) ReviewOperations::of(*model).resolveNotes(open);
             }},
            {QStringLiteral("Copy as Markdown"), false, [open] { copyText(NotesMarkdown::markdown(open)); }}};
}

QList<SectionAction> Sidebar::outdatedActions(const QList<ReviewNote>& outdated) {
    RepositoryPointer model = m_model;
    // Deleting asks first and so needs the sidebar itself, held by a QPointer that turns null if
    // the sidebar is destroyed. Resolving needs only the model.
    QPointer<Sidebar> self = this;
    return {{QStringLiteral("Resolve All"), false,
             [model, outdated] {
                 if (model) ReviewOperations::of(*model).resolveNotes(outdated);
             }},
            {QStringLiteral("Delete All\u2026"), true, [self, outdated] {
                 if (self) self->deleteNotes(outdated);
             }}};
}

QList<SectionAction> Sidebar::discardActions(qsizetype count) {
    QPointer<Sidebar> self = this;
    QList<SectionAction> actions;
    // The label is fixed when the actions are built, but the callback flips the state as it stands
    // at the click.
    if (count >= 6)
        actions.append({m_showsAllDiscards ? QStringLiteral("Show Recent Only") : QStringLiteral("Show All"),
                        false, [self] {
                            if (self) self->setShowsAllDiscards(!self->showsAllDiscards());
                        }});
    actions.append({QStringLiteral("Forget All\u2026"), true, [self] {
                        if (self) self->forgetDiscards();
                    }});
    return actions;
}

void Sidebar::focusFile(const QString& path) {
    m_list->setFocus(Qt::MouseFocusReason);
    ReviewState::of(*m_model).setFocusedFile(path);
    // A focused hunk belongs to the file focused before, so it is cleared along with the change of
    // file.
    ReviewState::of(*m_model).setFocusedHunk(std::nullopt);
    WindowPresentation::of(*m_model)->setScrollTarget(path);
}

void Sidebar::markAll(bool viewed) {
    // Works only on files that pass the filter: marking takes the visible ones still to review,
    // unmarking the visible ones already viewed. Files hidden by the filter keep their marks.
    ReviewOperations::of(*m_model).setViewed(viewed ? toReview() : viewedFiles(), viewed);
}

// Steps through the files in group order, those to review first and then the viewed ones, rather
// than in the model's order. With a and c to review and b viewed, the order is a, c, b. Returns
// false and changes nothing when there is no file to go to.
bool Sidebar::moveFocus(int step) {
    QList<FileChanges> toReview;
    QList<FileChanges> viewed;
    splitVisible(toReview, viewed);
    QStringList paths;
    for (const FileChanges& file : toReview + viewed)
        paths.append(file.path());
    const std::optional<QString> path =
        FileNavigation::path(ReviewState::of(*m_model).focusedFile(), step, paths);
    if (!path) return false;
    ReviewState::of(*m_model).setFocusedFile(*path);
    ReviewState::of(*m_model).setFocusedHunk(std::nullopt);
    WindowPresentation::of(*m_model)->setScrollTarget(*path);
    // Unlike focusFile, the step can land on a row out of view, so the list scrolls as well as the
    // diff target being set.
    m_list->scrollToFile(*path);
    return true;
}

void Sidebar::toggleStage(const FileChanges& file) {
    // Only a fully staged file is unstaged; one in any other state, partly staged included, is
    // staged.
    if (file.stageState() == FileChanges::StageState::staged)
        ReviewOperations::of(*m_model).unstage(file, std::nullopt);
    else
        ReviewOperations::of(*m_model).stage(file, std::nullopt);
}

void Sidebar::showChangesSinceCommit(const CommitSummary& commit) {
    // Setting the view refreshes: one load per click.
    QCoro::Task<> showing = ReviewOperations::of(*m_model).setRoundView(RoundView::sinceCommit(commit));
}

void Sidebar::restoreDiscard(const DiscardRecord& record) {
    ReviewOperations::of(*m_model).undoDiscard(record);
}

// Shows a warning box and returns at once. On the destructive button `accepted` runs and then
// `dismissed`; on any other ending only `dismissed` runs, which makes it the place to clear
// pending state.
void Sidebar::confirm(const QString& title, const QString& message, const QString& button,
                      std::function<void()> accepted, std::function<void()> dismissed) {
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("sidebarConfirmation"));
    preparePlainMessageBox(*box, title, message);
    QPushButton* destructive = box->addButton(button, QMessageBox::DestructiveRole);
    // Cancel is the default, so pressing Return at once does not carry out the destructive action.
    box->setDefaultButton(qobject_cast<QPushButton*>(box->button(QMessageBox::Cancel)));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation = box;
    connect(box, &QMessageBox::finished, this, [this, box, destructive, accepted, dismissed] {
        const bool confirmed = box->clickedButton() == destructive;
        // A newer box may have taken over the member by now; the test keeps an older one from
        // clearing it.
        if (m_confirmation == box) m_confirmation = nullptr;
        // This order matters: for notes, `dismissed` resets m_deletion, which confirmDeleteNotes
        // still has to read.
        if (confirmed) accepted();
        dismissed();
    });
    box->open();
}

void Sidebar::deleteNotes(const QList<ReviewNote>& notes) {
    // The list is kept in a member because the answer comes after this method has returned. The
    // closing callback resets it whichever way the box ends.
    m_deletion = notes;
    const QString title = notes.size() == 1 ? QStringLiteral("Delete 1 note?")
                                            : QStringLiteral("Delete %1 notes?").arg(notes.size());
    confirm(
        title, QStringLiteral("This cannot be undone."), QStringLiteral("Delete"),
        [this] { confirmDeleteNotes(); },
        [this] {
            m_deletion.reset();
            Q_EMIT viewStateChanged();
        });
    Q_EMIT viewStateChanged();
}

void Sidebar::confirmDeleteNotes() {
    // Without a pending list this does nothing.
    if (m_deletion) ReviewOperations::of(*m_model).deleteNotes(*m_deletion);
}

void Sidebar::forgetDiscards() {
    m_forgettingDiscards = true;
    // The count serves the title only. No list is kept as it is for notes, so it has no part in
    // what confirmForgetDiscards forgets.
    const qsizetype count = ReviewState::of(*m_model).discards().size();
    const QString title = count == 1 ? QStringLiteral("Forget 1 discarded change?")
                                     : QStringLiteral("Forget %1 discarded changes?").arg(count);
    confirm(
        title,
        QStringLiteral(
            "They can no longer be restored. Discards are also forgotten on their own after 14 days."),
        QStringLiteral("Forget"), [this] { confirmForgetDiscards(); },
        [this] {
            m_forgettingDiscards = false;
            Q_EMIT viewStateChanged();
        });
    Q_EMIT viewStateChanged();
}

void Sidebar::confirmForgetDiscards() {
    ReviewOperations::of(*m_model).forgetDiscards();
}

} // namespace corvask
