/*
 * Shows one review note as a card and turns clicks into calls on the model. The card keeps its own
 * copy of the note and does not change it: an action asks ReviewOperations for the change, and the
 * new state arrives through setNote, which leads to refresh. That one method brings the pill, age,
 * buttons, menu, colours and body text in line with the copy. Editing swaps the body for a field
 * that is built on first use, and saving ends through the same path as cancelling.
 */
#include "app/views/review/note_card.h"

#include "app/model/review_operations.h"
#include "app/ui/dialog_window.h"
#include "app/ui/font.h"
#include "app/ui/relative_time_text.h"
#include "app/ui/symbol_button.h"
#include "app/ui/symbols.h"
#include "app/views/common/send_notes_button.h"
#include "app/views/common/status_pill.h"
#include "app/views/review/note_text_well.h"
#include "app/views/review/pen_rule.h"
#include "kit/review/inline_markdown.h"
#include "kit/review/note_preview.h"

#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

namespace corvask {

namespace {

constexpr int cardRadius = 8;
// The layouts and headerWidth share these spacings, because headerWidth adds the header up by
// hand; a gap changed in one place alone would hide the age too early or too late.
constexpr int headerSpacing = 8;
constexpr int actionSpacing = 10;

// A text button without a bezel, in a colour token set by applyColors.
QPushButton* borderless(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(Font::style(TextStyle::caption));
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    return button;
}

// Setting a palette sends a change event and repaints, so a palette that would come out equal is
// left alone.
void tint(QWidget* widget, QPalette::ColorRole role, Color token, const QWidget* reference) {
    QPalette colors = widget->palette();
    colors.setColor(role, Tokens::color(token, reference));
    if (role == QPalette::ButtonText) colors.setColor(QPalette::WindowText, Tokens::color(token, reference));
    if (colors != widget->palette()) widget->setPalette(colors);
}

} // namespace

NoteCard::NoteCard(RepositoryState* model, const ReviewNote& note, QWidget* parent)
    : QWidget(parent), m_model(model), m_note(note) {
    setObjectName(QStringLiteral("NoteCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 10, 12, 10);
    stack->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    m_pill = new StatusPill(note.status, this);
    header->addWidget(m_pill);
    m_age = new RelativeTimeText(note.createdAt, this);
    m_age->setFont(Font::style(TextStyle::caption2));
    header->addWidget(m_age);
    header->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(actionSpacing);
    m_send = new SendNotesButton(model, {}, this);
    actions->addWidget(m_send);
    m_primary = borderless(QString(), this);
    actions->addWidget(m_primary);
    // The status is read at the click, not when the connection is made, so the button follows
    // setNote without being connected again. A requested note goes to verifying; any other status
    // the button is shown for resolves the note.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (!m_model) return;
        if (m_note.status == ReviewNote::Status::requested)
            ReviewOperations::of(*m_model).setNoteStatus(m_note.id, ReviewNote::Status::verifying);
        else
            ReviewOperations::of(*m_model).resolveNotes({m_note});
    });
    // The button keeps this one menu for the life of the card; fillMenu empties and refills it
    // instead of replacing it.
    m_menu = new QMenu(this);
    m_menuButton = new SymbolButton(QStringLiteral("ellipsis"), 14, Color::inkSecondary, this);
    m_menuButton->setObjectName(QStringLiteral("noteActions"));
    m_menuButton->setAccessibleName(QStringLiteral("Note actions"));
    m_menuButton->setToolTip(QStringLiteral("Note actions"));
    m_menuButton->setMenu(m_menu);
    actions->addWidget(m_menuButton);
    header->addLayout(actions);
    stack->addLayout(header);

    m_body = new QLabel(this);
    m_body->setTextFormat(Qt::RichText);
    m_body->setWordWrap(true);
    m_body->setFont(Font::style(TextStyle::callout));
    // QLabel reports a clicked link through linkActivated and does not open it by itself, which
    // leaves the choice to the handler below.
    m_body->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Only web and mail links open: a note's text must not launch whatever handles another scheme.
    connect(m_body, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl url(link);
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto"))
            QDesktopServices::openUrl(url);
    });
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stack->addWidget(m_body);
    m_whole = borderless(QStringLiteral("Show Whole Note"), this);
    connect(m_whole, &QPushButton::clicked, this, &NoteCard::showWholeNote);
    stack->addWidget(m_whole, 0, Qt::AlignLeft);

    // The rule is not in the layout, since it runs along the card's edge across the margins;
    // resizeEvent places it.
    m_rule = new PenRule(this);
    applyColors();
    // This has to come last, because refresh touches the children made above, and the texts, the
    // visibility of the buttons and the menu are first set there.
    refresh();
}

// An equal note changes nothing, so giving the card the same note again costs one comparison.
// During an edit the typed text stays, since refresh does not touch the field.
void NoteCard::setNote(const ReviewNote& note) {
    if (note == m_note) return;
    m_note = note;
    refresh();
}

// Brings every child in line with m_note. The order matters at the end: fitHeader measures the
// action button, so its text and visibility must be settled before.
void NoteCard::refresh() {
    m_pill->setStatus(m_note.status);
    m_age->setDate(m_note.createdAt);
    const bool open = m_note.status == ReviewNote::Status::open;
    // An open note belongs to the send button and hides the primary one. With any other status the
    // send button gets an empty list and the primary button takes over.
    m_send->setNotes(open ? QList<ReviewNote>{m_note} : QList<ReviewNote>{});
    m_primary->setVisible(!open);
    const bool check = m_note.status == ReviewNote::Status::requested;
    m_primary->setText(check ? QStringLiteral("Check the fix") : QStringLiteral("Resolve"));
    m_primary->setAccessibleName(m_primary->text());
    // During an edit the button stays hidden along with the body; cancelEditing decides again when
    // the edit ends.
    m_whole->setVisible(!m_editing && NotePreview::isCut(m_note.body));
    applyColors();
    fillMenu();
    fitHeader();
}

// Clearing the menu deletes the actions it owns, so the entries can be built anew for the current
// status. "Mark as Open" is left out for a note that is open already.
void NoteCard::fillMenu() {
    m_menu->clear();
    m_menu->addAction(QStringLiteral("Edit"), this, &NoteCard::startEditing);
    m_menu->addAction(QStringLiteral("Resolve"), this, [this] {
        if (m_model) ReviewOperations::of(*m_model).resolveNotes({m_note});
    });
    if (m_note.status != ReviewNote::Status::open)
        m_menu->addAction(QStringLiteral("Mark as Open"), this, [this] {
            if (m_model) ReviewOperations::of(*m_model).setNoteStatus(m_note.id, ReviewNote::Status::open);
        });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Delete"), this, [this] {
        if (m_model) ReviewOperations::of(*m_model).deleteNotes({m_note});
    });
}

// The field and its buttons are made on the first edit: most cards are only read.
void NoteCard::makeEditor() {
    // The heights include the padding: between 50 and 140 pixels for the well, less 4 above and 4
    // below, leaves 42 to 132 for the text.
    m_editor = new NoteTextWell({Color::well, 6, QMargins(4, 4, 4, 4), 50, 140, false}, this);
    m_editor->editor()->setAccessibleName(QStringLiteral("Note"));
    // The text edit has the focus while typing and would take Return as a line break, so the card
    // has to see its keys first.
    m_editor->editor()->installEventFilter(this);
    // The cast relies on the constructor having installed a QVBoxLayout. The field and then its
    // buttons are appended below the body and the whole-note button.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_editor);
    m_editRow = new QWidget(this);
    auto* editButtons = new QHBoxLayout(m_editRow);
    editButtons->setContentsMargins(0, 0, 0, 0);
    editButtons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_editRow);
    cancel->setFont(Font::style(TextStyle::caption));
    editButtons->addWidget(cancel);
    auto* save = new QPushButton(QStringLiteral("Save"), m_editRow);
    save->setFont(Font::style(TextStyle::caption));
    save->setToolTip(QStringLiteral("Save (Ctrl+Return)"));
    editButtons->addWidget(save);
    connect(cancel, &QPushButton::clicked, this, &NoteCard::cancelEditing);
    connect(save, &QPushButton::clicked, this, &NoteCard::saveEditing);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_editRow);
}

// Fills the field from the note each time, so text left over from a cancelled edit does not come
// back, and a second call during an edit starts over from the saved body.
void NoteCard::startEditing() {
    if (!m_editor) makeEditor();
    m_editor->editor()->setPlainText(m_note.body);
    m_editor->editor()->moveCursor(QTextCursor::End);
    m_editing = true;
    m_body->hide();
    m_whole->hide();
    m_editor->show();
    m_editRow->show();
    m_editor->editor()->setFocus();
}

// Also the last step of a save. It can be called before any edit, when neither the field nor its
// row exists yet.
void NoteCard::cancelEditing() {
    m_editing = false;
    if (m_editor) m_editor->hide();
    if (m_editRow) m_editRow->hide();
    m_body->show();
    m_whole->setVisible(NotePreview::isCut(m_note.body));
}

// The window takes a copy of the body as it is now, and a later setNote does not change it. It
// shows the note's source text, not the formatted text of the card.
void NoteCard::showWholeNote() {
    auto* window = new QDialog(this);
    window->setObjectName(QStringLiteral("wholeNote"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(window);
    // Plain text lays out only what is in view, so a note of megabytes opens at once.
    auto* text = new QPlainTextEdit(window);
    text->setReadOnly(true);
    text->setAccessibleName(QStringLiteral("Note"));
    text->setFont(Font::style(TextStyle::callout));
    text->setPlainText(m_note.body);
    column->addWidget(text);
    auto* close = new QPushButton(QStringLiteral("Close"), window);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, window, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignRight);
    window->resize(640, 480);
    // The title names the place, as in "Note on src/main.cpp:42".
    DialogWindow::prepare(*window, QStringLiteral("Note on ") + m_note.path + QLatin1Char(':') +
                                       QString::number(m_note.line));
    // Opening returns at once instead of waiting for the window to close, so the dialog has to
    // live on the heap and delete itself.
    window->open();
}

// Hands the text to the model and closes the field. m_note is not touched, so the body label keeps
// the old text until the changed note comes in through setNote.
void NoteCard::saveEditing() {
    const QString text = m_editor ? m_editor->text() : m_note.body;
    if (m_model) ReviewOperations::of(*m_model).editNote(m_note.id, text);
    cancelEditing();
}

// Returning true swallows the save chord, so it does not reach the field and add a line break.
// Every other key goes on to the editor.
bool NoteCard::eventFilter(QObject* watched, QEvent* event) {
    if (m_editor && watched == m_editor->editor() && event->type() == QEvent::KeyPress &&
        NoteTextWell::isSaveChord(*static_cast<QKeyEvent*>(event))) {
        saveEditing();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The body wraps, so a narrower card is a taller one; the layout's total includes its margins.
int NoteCard::heightForWidth(int width) const {
    return layout()->totalHeightForWidth(width);
}

void NoteCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::color(Color::noteFill, this));
    painter.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
}

void NoteCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_rule->setGeometry(0, 0, PenRule::ruleWidth, height());
    fitHeader();
}

// Adds up the header as if the age were shown, with one action button, whichever of the two is in
// use. With a pill of 60, an age of 70, an action of 80 and a menu button of 20, the margins of 12
// and 12 and the gaps of 8, 8 and 10 make 280.
int NoteCard::headerWidth() const {
    const QWidget* action = m_primary->isHidden() ? static_cast<const QWidget*>(m_send) : m_primary;
    const QMargins margins = layout()->contentsMargins();
    return margins.left() + m_pill->sizeHint().width() + headerSpacing + m_age->sizeHint().width() +
           headerSpacing + action->sizeHint().width() + actionSpacing + m_menuButton->sizeHint().width() +
           margins.right();
}

// The age's own size hint counts even while it is hidden, so hiding it does not change the sum and
// the age cannot flicker on and off at one width. Visibility is set only when it has to change.
void NoteCard::fitHeader() {
    const bool fits = width() >= headerWidth();
    if (m_age->isHidden() == fits) m_age->setVisible(fits);
}

void NoteCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The tints go to the children's palettes, not to the card's own, so applying them does not
    // bring the card back here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyColors();
}

// Colours depend on the status as well as on the theme, which is why refresh calls this too. The
// accent is written into the body's HTML by name, so a new palette means rendering the text again.
void NoteCard::applyColors() {
    tint(m_age, QPalette::WindowText, Color::inkTertiary, this);
    tint(m_body, QPalette::WindowText, Color::ink, this);
    tint(m_body, QPalette::Text, Color::ink, this);
    tint(m_body, QPalette::Link, Color::accent, this);
    const bool check = m_note.status == ReviewNote::Status::requested;
    tint(m_primary, QPalette::ButtonText, check ? Color::accent : Color::positive, this);
    tint(m_whole, QPalette::ButtonText, Color::accent, this);
    const QString body =
        InlineMarkdown::html(NotePreview::text(m_note.body), Tokens::color(Color::accent, this).name());
    if (body != m_body->text()) m_body->setText(body);
}

} // namespace corvask
