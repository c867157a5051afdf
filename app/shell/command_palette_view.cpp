/*
 * Draws and drives the command palette: a search field over a painted list of commands, worktrees
 * and changed files. Typing, or a change in what the commands read, rebuilds the list by
 * collecting, filtering and ordering, and then places the highlight in it. The rows keep no data
 * of their own and read the list and the highlight from the view each time, so the list must be
 * replaced before the highlight moves. Running a command stores its title, closes the palette and
 * defers the action until control is back in the event loop.
 */
#include "app/shell/command_palette_view.h"

#include "app/model/changes_state.h"
#include "app/model/hunk_stop.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/shell/command_registry.h"
#include "app/ui/dialog_window.h"
#include "app/ui/font.h"
#include "app/ui/hairline.h"
#include "app/ui/painted_list_view.h"
#include "app/ui/tokens.h"
#include "kit/syntax/canonical_text.h"

#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace corvask {

namespace {

constexpr int listPadding = 8;
constexpr int rowHorizontal = 12;
constexpr int rowVertical = 8;
constexpr int rowRadius = 8;
constexpr int emptyPadding = 12;
// Without a compositor a frameless window casts no shadow: the edge alone shows where it ends.
constexpr int edge = 1;

QString folded(const QString& text) {
    return CanonicalText::composed(text.toLower());
}

// Closes, as a popup would, when another window takes the focus: once it has had it, since a window
// may hear of the old active window's deactivation only after its own activation.
class PaletteWindow : public QDialog {
  public:
    explicit PaletteWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {}

  protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) m_wasActive = true;
        if (event->type() == QEvent::WindowDeactivate && m_wasActive && isVisible()) reject();
        return QDialog::event(event);
    }

    void setVisible(bool visible) override {
        const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
        // Focus goes back only while this window or its parent's is the active one; if the palette
        // closes because the user went to another window, that window keeps the focus. The call
        // comes before the hiding, while it can still be seen which window is active.
        if (!visible && window && (isActiveWindow() || window->isActiveWindow()))
            DialogWindow::handFocusBack(*this);
        QDialog::setVisible(visible);
    }

  private:
    bool m_wasActive = false;
};

} // namespace

// The rows: painted, so only those in sight cost anything, whatever the number of changed files.
// Screen readers meet each command by its title with its chord as the description, the highlighted
// one selected; pressing one runs it, as a click does.
class PaletteRows : public PaintedListView {
  public:
    explicit PaletteRows(CommandPaletteView& palette) : PaintedListView(&palette), m_palette(palette) {
        setFocusPolicy(Qt::NoFocus);
        setContentMargins(QMargins(listPadding, listPadding, listPadding, listPadding));
        m_keysFont.setFamily(Font::codeSmall().family());
    }

    static int rowHeight() { return QFontMetrics(Font::style(TextStyle::body)).height() + 2 * rowVertical; }

    // As tall as its rows, up to the list's height: two matches leave no blank space under them.
    int neededHeight() const {
        // The message needs the list's padding and its own, above and below: 2 * (8 + 12) = 40
        // pixels and one line of text.
        if (m_palette.commands().isEmpty())
            return 2 * (listPadding + emptyPadding) + QFontMetrics(Font::style(TextStyle::body)).height();
        return contentHeight();
    }

    // Lays the rows out anew, then fits the list to them.
    void relayout() {
        setUniformRowHeight(rowHeight());
        setFixedHeight(qMin(neededHeight(), CommandPaletteView::listHeight));
        setScrollStep(rowHeight());
    }

    // The least scrolling that shows the row and the padding beside it.
    void reveal(int index) {
        // The rectangle is relative to the viewport, so a negative top lies above it. With a
        // viewport 300 high, a bottom at 320 scrolls by 20 + 8 = 28 and a top at -30 scrolls back
        // by 38. A row in full view scrolls nothing, but the repaint still runs, as the highlight
        // may have moved.
        const QRect row = rowRect(index);
        if (row.top() < 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + row.top() - listPadding);
        else if (row.bottom() > viewport()->height())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + row.bottom() - viewport()->height() +
                                          listPadding);
        viewport()->update();
    }

  protected:
    int rowCount() const override { return int(m_palette.commands().size()); }

    Row row(int index) const override {
        const PaletteCommand& command = m_palette.commands()[index];
        Row row;
        row.name = command.title;
        row.description = command.keys();
        row.selected = index == m_palette.selection();
        return row;
    }

    bool activateRow(int index) override {
        if (index < 0 || index >= rowCount()) return false;
        m_palette.setSelection(index);
        m_palette.run(m_palette.commands());
        return true;
    }

    void scrollToRow(int index) override { reveal(index); }

    void paintBackground(QPainter& painter, const QRect& area) override {
        painter.fillRect(area, Tokens::color(Color::raised, this));
    }

    void paintRow(QPainter& painter, int index, const QRect& row) override {
        const PaletteCommand& command = m_palette.commands()[index];
        const QFont& title = m_titleFont;
        const QFont& keys = m_keysFont;
        painter.setRenderHint(QPainter::Antialiasing);
        if (index == m_palette.selection()) {
            QPainterPath shape;
            shape.addRoundedRect(row, rowRadius, rowRadius);
            painter.fillPath(shape, Tokens::color(Color::selectionFill, this));
        }
        const QRect text = row.adjusted(rowHorizontal, 0, -rowHorizontal, 0);
        // The chord is drawn first because its width limits the title. In 400 pixels of text, a
        // chord of 50 takes 62 with its gap and leaves 338; without a chord the title gets all
        // 400.
        const QString chord = command.keys();
        int keysWidth = 0;
        if (!chord.isEmpty()) {
            painter.setFont(keys);
            painter.setPen(Tokens::color(Color::inkTertiary, this));
            painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, chord);
            keysWidth = QFontMetrics(keys).horizontalAdvance(chord) + 12;
        }
        painter.setFont(title);
        painter.setPen(Tokens::color(Color::ink, this));
        // Eliding in the middle keeps the end of a long path, where the file name stands.
        painter.drawText(
            text.adjusted(0, 0, -keysWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(title).elidedText(command.title, Qt::ElideMiddle, text.width() - keysWidth));
    }

    void paintEvent(QPaintEvent* event) override {
        PaintedListView::paintEvent(event);
        if (!m_palette.commands().isEmpty()) return;
        QPainter painter(viewport());
        painter.setFont(Font::style(TextStyle::body));
        painter.setPen(Tokens::color(Color::inkTertiary, this));
        painter.drawText(
            viewport()->rect().adjusted(listPadding + emptyPadding, listPadding + emptyPadding, 0, 0),
            Qt::AlignLeft | Qt::AlignTop, QObject::tr("No command matches."));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // The padding beside a row takes its click too.
        const int index = rowAt(QPoint(viewport()->width() / 2, event->position().toPoint().y()));
        if (index < 0) return;
        m_palette.setSelection(index);
        m_palette.run(m_palette.commands());
    }

  private:
    CommandPaletteView& m_palette;
    const QFont m_titleFont = Font::style(TextStyle::body);
    QFont m_keysFont = Font::style(TextStyle::callout);
};

CommandPaletteView::CommandPaletteView(RepositoryModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_field(new QLineEdit(this)), m_rows(new PaletteRows(*this)) {
    setObjectName(QStringLiteral("commandPalette"));
    setFixedWidth(width);
    m_field->setObjectName(QStringLiteral("paletteQuery"));
    m_field->setPlaceholderText(tr("Run a command"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setFont(Font::style(TextStyle::title3));
    m_field->setFrame(false);
    QPalette clear = m_field->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(clear);
    // Filters the field's events, because the keyboard focus stays there and the arrow keys have
    // to move the highlight in the list.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        // The list comes first, since the selection call reveals a row of it. A new query starts
        // again at its first match.
        rebuild();
        setSelection(0);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { run(m_commands); });

    auto* fieldBox = new QVBoxLayout;
    fieldBox->setContentsMargins(20, 16, 20, 16);
    fieldBox->addWidget(m_field);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(edge, edge, edge, edge);
    column->setSpacing(0);
    column->addLayout(fieldBox);
    column->addWidget(new Hairline(this));
    column->addWidget(m_rows);

    // The list follows what the rules and the worktree and file rows read, while it is open.
    CommandRegistry::followInputs(
        &model, this,
        [this] {
            rebuild();
            // The highlight keeps its index, not its command. If it stood at 7 and three rows
            // remain, it moves to 2; an empty list gives 0.
            setSelection(std::clamp(m_selection, 0, qMax(0, int(m_commands.size()) - 1)));
        },
        CommandInput::worktrees | CommandInput::worktree | CommandInput::changes);
    rebuild();
}

// Collects the commands that are available now, then the worktrees, then the files, and this order
// survives the filter. The highlight's index is left as it was, so a caller that may shorten the
// list has to set it again.
void CommandPaletteView::rebuild() {
    QList<PaletteCommand> all;
    for (const PaletteCommand& each : PaletteCommand::all())
        if (each.isAvailable(m_model)) all.append(each);
    all += worktreeCommands(m_model);
    all += fileCommands(m_model);
    m_commands = ordered(matches(m_field->text(), all), m_field->text(), recents());
    m_rows->relayout();
}

void CommandPaletteView::setSelection(int selection) {
    // The index is taken unchecked; an empty list leaves it at 0, which points to no row, and the
    // check in run catches that.
    m_selection = selection;
    m_rows->reveal(selection);
    // The typing stays in the field; the list still tells a screen reader which row is highlighted.
    m_rows->painted().setFocusRow(selection);
    m_rows->painted().announceSelection(selection);
}

QList<PaletteCommand> CommandPaletteView::worktreeCommands(const RepositoryModel& model) {
    QList<PaletteCommand> commands;
    for (const Worktree& worktree : WorktreeState::of(model).worktrees()) {
        if (worktree.path == WorktreeState::of(model).selectedPath()) continue;
        // The main worktree on branch main reads “main (main worktree)”; one on topic in /work/fix
        // reads “topic · fix”, so the folder name helps where there is no branch.
        QString label = worktree.branch.value_or(tr("detached"));
        label += worktree.isMain ? tr(" (main worktree)")
                                 : QStringLiteral(" \u00b7 ") + QFileInfo(worktree.path).fileName();
        const QString path = worktree.path;
        commands.append(
            {tr("Switch to Worktree ") + label, std::nullopt, [](const RepositoryModel&) { return true; },
             [path](RepositoryModel& target) {
                 startMainActorTask(target,
                                    [path](RepositoryModel& each) { return each.selectWorktree(path); });
             }});
    }
    return commands;
}

QList<PaletteCommand> CommandPaletteView::fileCommands(const RepositoryModel& model) {
    QList<PaletteCommand> commands;
    commands.reserve(ChangesState::of(model).changes().size());
    for (const FileChanges& file : ChangesState::of(model).changes()) {
        const QString path = file.path();
        commands.append({tr("Go to File ") + path, std::nullopt, [](const RepositoryModel&) { return true; },
                         [path](RepositoryModel& target) {
                             ReviewState::of(target).setIsReviewing(true);
                             ReviewState::of(target).setFocusedFile(path);
                             // A hunk focused earlier may belong to another file, so none stays
                             // focused.
                             ReviewState::of(target).setFocusedHunk(std::nullopt);
                             WindowPresentation::of(target)->setScrollTarget(path);
                         }});
    }
    return commands;
}

QList<PaletteCommand> CommandPaletteView::matches(const QString& query,
                                                  const QList<PaletteCommand>& commands) {
    // Each word has to occur somewhere in the title, in any order, also inside a word: “push for”
    // finds “Force Push”. A blank query has no words and keeps everything.
    const QStringList words =
        folded(query).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) return commands;
    QList<PaletteCommand> kept;
    for (const PaletteCommand& each : commands) {
        const QString title = folded(each.title);
        if (std::all_of(words.begin(), words.end(),
                        [&](const QString& word) { return title.contains(word); }))
            kept.append(each);
    }
    return kept;
}

QList<PaletteCommand> CommandPaletteView::ordered(const QList<PaletteCommand>& commands, const QString& query,
                                                  const QStringList& recents) {
    QString trimmed = query;
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
        trimmed.chop(1);
    // With a query the matches keep their order; recent commands move to the front only while the
    // field is blank.
    if (!trimmed.isEmpty()) return commands;
    QList<PaletteCommand> front;
    QSet<QString> taken;
    // With recents C, X, A and commands A, B, C, the result is C, A, B: X is skipped because no
    // command on offer has that title.
    for (const QString& title : recents) {
        const auto found = std::find_if(commands.begin(), commands.end(),
                                        [&](const PaletteCommand& each) { return each.title == title; });
        if (found == commands.end() || taken.contains(title)) continue;
        front.append(*found);
        taken.insert(title);
    }
    for (const PaletteCommand& each : commands)
        if (!taken.contains(each.title)) front.append(each);
    return front;
}

QStringList CommandPaletteView::remember(const QString& title, const QStringList& recents) {
    // Running B with recents A, B, C gives B, A, C: the title moves to the front instead of
    // appearing twice, and the oldest drop off beyond the limit.
    QStringList updated = {title};
    for (const QString& each : recents)
        if (each != title) updated.append(each);
    return updated.mid(0, recentsLimit);
}

QStringList CommandPaletteView::recents() {
    return Preferences::shared().paletteRecents();
}

void CommandPaletteView::run(const QList<PaletteCommand>& commands) {
    // Catches the Return key in an empty list, where the selection is 0 and the size is 0 too.
    if (m_selection < 0 || m_selection >= commands.size()) return;
    const PaletteCommand command = commands[m_selection];
    Preferences::shared().setPaletteRecents(remember(command.title, recents()));
    WindowPresentation::of(m_model)->setShowsPalette(false);
    QPointer<RepositoryModel> model(&m_model);
    // Runs once this call has returned, so a command that opens a window or moves the focus does
    // not do so in the middle of the palette's own event. The guarded pointer turns null if the
    // model is gone by then.
    QTimer::singleShot(0, &m_model, [model, command] {
        if (model) command.run(*model);
    });
}

bool CommandPaletteView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down) {
            // Stops at the ends instead of wrapping: with three rows, Down at 2 stays at 2.
            // Returning true keeps the key from the field.
            setSelection(qMin(m_selection + 1, qMax(0, int(m_commands.size()) - 1)));
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            setSelection(qMax(m_selection - 1, 0));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            WindowPresentation::of(m_model)->setShowsPalette(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns the dialog built and placed but not shown; the model must not be null. With a window
// given, the dialog is its child and is deleted with it.
QDialog* CommandPaletteView::sheet(RepositoryModel* model, QWidget* window) {
    // Frameless over the window, and gone once the focus goes elsewhere. Not a Qt::Popup, which
    // screen readers never see.
    auto* dialog = new PaletteWindow(window);
    dialog->setObjectName(QStringLiteral("commandPalette"));
    dialog->setWindowTitle(tr("Command Palette"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    // The dialog follows its content's size, so it shrinks and grows with the number of matches.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addWidget(new CommandPaletteView(*model, dialog));
    dialog->adjustSize();
    if (window) {
        const QRect over = window->window()->geometry();
        // The top edge sits an eighth of the window's height down, at most 96 pixels: 50 for a
        // height of 400, 96 for 800, where an eighth would be 100.
        dialog->move(over.center().x() - dialog->width() / 2, over.top() + qMin(96, over.height() / 8));
    }
    return dialog;
}

void CommandPaletteView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_field->setFocus();
}

void CommandPaletteView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills everything with the border colour and then all but the outer pixel with the raised
    // one; the layout's margins keep the children off that edge.
    painter.fillRect(rect(), Tokens::opaqueOver(Color::border, Color::raised, Tokens::isDark(this)));
    painter.fillRect(rect().adjusted(edge, edge, -edge, -edge), Tokens::color(Color::raised, this));
}

} // namespace corvask
