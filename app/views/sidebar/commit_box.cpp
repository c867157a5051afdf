/*
 * Edits a commit message and commits it, keeping the text and the amend switch in ReviewState
 * instead of the widgets. Edits go from the editor and check box into that state, change signals
 * lead to refresh(), and refresh() writes the state back into the widgets with m_updating set, so
 * its own writes are not taken for edits. The box is folded to a summary unless it was opened, has
 * a message or amends. The button goes through pressCommitButton() to commit(), which clears
 * m_opened after a successful commit.
 */
#include "app/views/sidebar/commit_box.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/font.h"
#include "app/ui/key_chords.h"
#include "app/ui/prominent_button.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "kit/git/diff_scope.h"
#include "kit/git/file_changes.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

// The rounded well behind the message, outlined in the border colour while the editor has focus.
class MessageWell : public QWidget {
  public:
    MessageWell(QWidget* parent) : QWidget(parent) {}
    // Set once the editor exists, since the editor is made as a child of the well; while it is
    // null the well paints as unfocused.
    QPlainTextEdit* editor = nullptr;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Tokens::color(Color::well, this));
        const bool focused = editor && editor->hasFocus();
        painter.setPen(QPen(Tokens::color(focused ? Color::border : Color::hairline, this), 1));
        // A one-pixel pen is centred on its path. Moving the edge in by half a pixel puts the line
        // on whole pixels: a well 100 wide is outlined from 0.5 to 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

CommitBox::CommitBox(RepositoryState* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("commitBox"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);

    auto* well = new MessageWell(this);
    m_messageArea = well;
    auto* wellLayout = new QGridLayout(well);
    wellLayout->setContentsMargins(4, 4, 4, 4);
    m_editor = new QPlainTextEdit(well);
    well->editor = m_editor;
    m_editor->setObjectName(QStringLiteral("commitMessage"));
    m_editor->setAccessibleName(QStringLiteral("Commit message"));
    m_editor->setFont(Font::style(TextStyle::callout));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab moves on to the next control instead of entering a tab character in the message.
    m_editor->setTabChangesFocus(true);
    fitEditor();
    // Keys and focus changes arrive at the editor, but resizes of the text area at its viewport,
    // so both are watched.
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);
    m_placeholder = new QLabel(well);
    m_placeholder->setFont(Font::style(TextStyle::callout));
    // The placeholder lies over the editor, and clicks on it have to reach the editor below.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The top margin repeats the document's own, so the placeholder sits at the height of the
    // first typed line.
    m_placeholder->setContentsMargins(5, int(m_editor->document()->documentMargin()), 0, 0);
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    wellLayout->addWidget(m_editor, 0, 0);
    // The same grid cell as the editor, which puts the two on top of each other.
    wellLayout->addWidget(m_placeholder, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    stack->addWidget(well);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_amendCheck = new QCheckBox(QStringLiteral("Amend"), this);
    m_amendCheck->setFont(Font::style(TextStyle::caption));
    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(Font::style(TextStyle::caption));
    row->addWidget(m_amendCheck);
    row->addWidget(m_summary);
    row->addStretch(1);
    row->addSpacing(4);

    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("moreCommitActions"));
    m_more->setAccessibleName(QStringLiteral("More commit actions"));
    m_more->setToolTip(QStringLiteral("More commit actions"));
    m_more->setAutoRaise(true);
    m_more->setIcon(Symbols::icon(QStringLiteral("ellipsis.circle"), Color::inkSecondary, m_more));
    m_more->setIconSize(QSize(16, 16));
    m_more->setPopupMode(QToolButton::InstantPopup);
    // The button already shows an ellipsis, so the style's menu arrow and the room kept for it are
    // removed.
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menu = new QMenu(m_more);
    m_more->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &CommitBox::updateMenu);
    row->addWidget(m_more);

    m_commitButton = new ProminentButton(this);
    m_commitButton->setObjectName(QStringLiteral("commitButton"));
    connect(m_commitButton, &QPushButton::clicked, this, &CommitBox::pressCommitButton);
    row->addWidget(m_commitButton);
    stack->addLayout(row);

    // The chord belongs to the box, not only to its editor: a click on Amend takes the focus.
    for (QWidget* control : {static_cast<QWidget*>(m_amendCheck), static_cast<QWidget*>(m_more),
                             static_cast<QWidget*>(m_commitButton)})
        control->installEventFilter(this);

    // Lines wrap anew when the column changes width.
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &CommitBox::fitEditor);
    // The height is fitted before the m_updating check because text written by refresh() needs it
    // too. Only what the user typed goes on into the state.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        fitEditor();
        if (m_updating) return;
        ReviewState::of(*m_model).setCommitMessage(m_editor->toPlainText());
    });
    connect(m_amendCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating) ReviewState::of(*m_model).setAmend(on);
    });
    connect(&ChangesState::of(*model), &ChangesState::changesChanged, this, &CommitBox::refresh);
    connect(&ChangesState::of(*model), &ChangesState::changesAreCurrentChanged, this, &CommitBox::refresh);
    connect(&BranchState::of(*model), &BranchState::stashCountChanged, this, &CommitBox::refresh);
    connect(&HistoryState::of(*model), &HistoryState::canUndoLastCommitChanged, this, &CommitBox::refresh);
    for (auto changed : {&ReviewState::commitMessageChanged, &ReviewState::recordChanged})
        connect(&ReviewState::of(*model), changed, this, &CommitBox::refresh);
    // The refresh shows the box in its new mode first; loading the last message comes after.
    connect(&ReviewState::of(*model), &ReviewState::amendChanged, this, [this] {
        refresh();
        // A changed switch fills an empty message with the last commit's, for editing.
        ReviewOperations::of(*m_model).loadAmendMessage();
    });
    refresh();
}

void CommitBox::fitEditor() {
    // The editor itself grows with the message from 56 to 120 points, then scrolls; the well's padding
    // lies around it. The text's height is that of its laid-out lines, a wrapped line counting as the
    // lines it takes, and the editor keeps a pixel below the last one before it scrolls.
    constexpr int least = 56;
    constexpr int most = 120;
    const QTextDocument* document = m_editor->document();
    qreal text = 2 * document->documentMargin() + 1;
    // Adding stops once the sum is past the limit, so a very long message is not measured to its
    // end.
    for (QTextBlock block = document->begin(); block.isValid() && text <= most; block = block.next())
        text += document->documentLayout()->blockBoundingRect(block).height();
    // Rounding up keeps a fraction of a pixel from cutting the last line.
    m_editor->setFixedHeight(int(std::clamp<qreal>(std::ceil(text), least, most)));
}

// Worked out from the state each time. m_opened matters only while the message is empty and amend
// is off, so clearing it cannot fold away text that is still there.
bool CommitBox::isExpanded() const {
    return m_opened || ReviewState::of(*m_model).amend() ||
           !ReviewState::of(*m_model).commitMessage().isEmpty();
}

// A file with both staged and unstaged parts counts once.
qsizetype CommitBox::stagedCount() const {
    return std::count_if(ChangesState::of(*m_model).changes().cbegin(),
                         ChangesState::of(*m_model).changes().cend(),
                         [](const FileChanges& file) { return file.staged.has_value(); });
}

// A message of blanks alone is not enough. Amending needs no staged changes, since it may alter
// just the message of the last commit.
bool CommitBox::canCommit() const {
    return !ReviewState::of(*m_model).commitMessage().trimmed().isEmpty() &&
           (ChangesState::of(*m_model).hasStagedChanges() || ReviewState::of(*m_model).amend());
}

QString CommitBox::stagedSummary() const {
    const ChangesState& changes = ChangesState::of(*m_model);
    if (changes.hasStagedChanges()) {
        const qsizetype count = stagedCount();
        return count == 1 ? QStringLiteral("1 file staged") : QStringLiteral("%1 files staged").arg(count);
    }
    // Nothing is said of a worktree or scope not read yet: its first names tell what is staged.
    if (changes.changes().isEmpty())
        return changes.changesAreCurrent() ? QStringLiteral("Nothing to commit") : QString();
    return QStringLiteral("Nothing staged");
}

QString CommitBox::placeholderText() const {
    return ReviewState::of(*m_model).amend() ? QStringLiteral("Amend message")
                                             : QStringLiteral("Commit message");
}

void CommitBox::refresh() {
    // setPlainText() and setChecked() emit their signals at once, and the handlers would store the
    // values as new edits without this flag. It has to be cleared again on every way out, so there
    // is no early return below.
    m_updating = true;
    const bool expanded = isExpanded();
    m_messageArea->setVisible(expanded);
    // setPlainText() also drops the undo history, so it is left out when the editor already holds
    // the text, as it does after each keystroke.
    if (m_editor->toPlainText() != ReviewState::of(*m_model).commitMessage()) {
        // Keep the caret where it was when the text comes back as typed.
        m_editor->setPlainText(ReviewState::of(*m_model).commitMessage());
        m_editor->moveCursor(QTextCursor::End);
    }
    m_placeholder->setText(placeholderText());
    m_placeholder->setVisible(ReviewState::of(*m_model).commitMessage().isEmpty());
    QPalette placeholderPalette = m_placeholder->palette();
    placeholderPalette.setColor(QPalette::WindowText, Tokens::color(Color::inkTertiary, this));
    m_placeholder->setPalette(placeholderPalette);

    m_amendCheck->setVisible(expanded);
    m_amendCheck->setChecked(ReviewState::of(*m_model).amend());
    // The summary takes the place of the Amend box: one shows when folded, the other when
    // expanded.
    m_summary->setVisible(!expanded);
    m_summary->setText(stagedSummary());
    QPalette summaryPalette = m_summary->palette();
    summaryPalette.setColor(QPalette::WindowText,
                            Tokens::color(ChangesState::of(*m_model).hasStagedChanges() ? Color::inkSecondary
                                                                                        : Color::inkTertiary,
                                          this));
    m_summary->setPalette(summaryPalette);

    m_commitButton->setProminent(expanded);
    if (expanded) {
        m_commitButton->setText(ReviewState::of(*m_model).amend() ? QStringLiteral("Amend")
                                                                  : QStringLiteral("Commit"));
        m_commitButton->setEnabled(canCommit());
        m_commitButton->setToolTip(KeyChords::text(ActionId::commit));
    } else {
        m_commitButton->setText(QStringLiteral("Commit\u2026"));
        // Folded, the button only opens the box, so staged changes are enough and no message is
        // asked for yet.
        m_commitButton->setEnabled(ChangesState::of(*m_model).hasStagedChanges());
        m_commitButton->setToolTip(ChangesState::of(*m_model).hasStagedChanges()
                                       ? QStringLiteral("Write the message and commit what is staged")
                                       : QStringLiteral("Stage files or lines to commit them"));
    }
    m_updating = false;
    QWidget::update();
}

// Fills the menu before returning it, so a caller sees current entries without the menu having
// been shown.
QMenu* CommitBox::moreMenu() {
    updateMenu();
    return m_menu;
}

void CommitBox::updateMenu() {
    // Clearing deletes the actions the menu owns, so the entries do not pile up from one showing
    // to the next.
    m_menu->clear();
    RepositoryPointer target = m_model;
    const bool hasMessage = !ReviewState::of(*m_model).commitMessage().trimmed().isEmpty();
    QAction* push = m_menu->addAction(QStringLiteral("Commit and Push"), this, [target] {
        if (target) ReviewOperations::of(*target).commitAndPush();
    });
    // Stricter than canCommit(): with amend on, this entry is disabled even when the button would
    // commit.
    push->setEnabled(!ReviewState::of(*m_model).amend() && hasMessage &&
                     ChangesState::of(*m_model).hasStagedChanges());
    m_menu->addAction(QStringLiteral("Amend Last Commit\u2026"), this, [this] {
        // Amend comes first because it is what expands the box, and a hidden editor cannot take
        // the focus.
        ReviewState::of(*m_model).setAmend(true);
        m_editor->setFocus();
    });
    QAction* undo = m_menu->addAction(QStringLiteral("Undo Last Commit"), this, [target] {
        if (target) ReviewOperations::of(*target).undoLastCommit();
    });
    undo->setEnabled(HistoryState::of(*m_model).canUndoLastCommit());
    undo->setToolTip(QStringLiteral(
        "Takes back the last commit and keeps its changes staged. Not for commits already pushed."));
    m_menu->setToolTipsVisible(true);
    m_menu->addSeparator();
    QAction* stash = m_menu->addAction(QStringLiteral("Stash Changes\u2026"), this, [target] {
        if (target) WindowPresentation::of(*target)->setAsksToStash(true);
    });
    // A list of changes counts only in the uncommitted scope, so in another scope the entry is
    // disabled even with files listed.
    stash->setEnabled(ReviewState::of(*m_model).scope() == DiffScope::uncommitted &&
                      !ChangesState::of(*m_model).changes().isEmpty());
    // No stash gives a disabled "Pop Stash", one stash enables it, and three give "Pop Latest
    // Stash (3 stashed)".
    const qint64 stashes = BranchState::of(*m_model).stashCount();
    QAction* pop =
        m_menu->addAction(stashes < 2 ? QStringLiteral("Pop Stash")
                                      : QStringLiteral("Pop Latest Stash (%1 stashed)").arg(stashes),
                          this, [target] {
                              if (target) BranchOperations::of(*target).popStash();
                          });
    pop->setEnabled(stashes != 0);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Stage All"), this, [target] {
        if (target) ReviewOperations::of(*target).stageAll();
    });
    m_menu->addAction(QStringLiteral("Unstage All"), this, [target] {
        if (target) ReviewOperations::of(*target).unstageAll();
    });
}

void CommitBox::open() {
    m_opened = true;
    // The refresh makes the editor visible, which has to happen before it is given the focus.
    refresh();
    m_editor->setFocus();
}

// Works in two steps: a press on the folded box opens it if something is staged, and a press on
// the expanded box commits. Both conditions are checked here because the commit chord calls this
// as well as the button.
void CommitBox::pressCommitButton() {
    if (!isExpanded()) {
        if (ChangesState::of(*m_model).hasStagedChanges()) open();
        return;
    }
    if (!canCommit()) return;
    // The coroutine is static and gets the box as a QPointer, so a commit under way can finish
    // after the box is gone.
    commit(QPointer<CommitBox>(this), m_model);
}

QCoro::Task<> CommitBox::commit(QPointer<CommitBox> box, RepositoryState* model) {
    RepositoryPointer target = model;
    QCoro::Task<bool> committing = ReviewOperations::of(*model).commit();
    const bool committed = co_await committing;
    // After a failed commit the box stays as it is, message included. After a successful one the
    // refresh folds it, provided the message is empty and amend is off by then.
    if (committed && box) {
        box->m_opened = false;
        box->refresh();
    }
}

bool CommitBox::eventFilter(QObject* watched, QEvent* event) {
    const bool chordTaker =
        watched == m_editor || watched == m_amendCheck || watched == m_more || watched == m_commitButton;
    if (chordTaker && event->type() == QEvent::KeyPress &&
        KeyChords::sendsMessage(static_cast<QKeyEvent*>(event)->keyCombination())) {
        // The chord is swallowed even when nothing can be committed, so that it does not reach the
        // editor as an ordinary key press.
        if (isExpanded() && canCommit()) pressCommitButton();
        return true;
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Escape folds the box only when there is nothing to lose. With a message or amend on,
            // returning false lets the key go on to the editor, and the box stays open.
            if (!ReviewState::of(*m_model).commitMessage().isEmpty() || ReviewState::of(*m_model).amend()) {
                key->ignore();
                return false;
            }
            m_opened = false;
            refresh();
            return true;
        }
    }
    // The outline that marks the focus is painted by the well, so the well has to be repainted
    // when the editor gains or loses it.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_messageArea->update();
    // A narrower or wider text (the scroll bar comes or goes) wraps into other lines; the editor lays
    // them out once it has taken the resize itself.
    if (watched == m_editor->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &CommitBox::fitEditor, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void CommitBox::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The texts' and symbols' colours were read for the appearance of the last refresh.
    if (event->type() == QEvent::PaletteChange) refresh();
}

// Draws a one-pixel line along the top edge, across the full width and outside the layout's
// margins.
void CommitBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), Tokens::color(Color::hairline, this));
}

} // namespace corvask
