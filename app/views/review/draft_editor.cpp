/*
 * Keeps a text field and the model's draft note in step, in both directions. Typing runs through
 * writeBody into ReviewState, and the state's change signal runs back through followDraft, which
 * fills the field. The equality test in writeBody ends that round trip. The buttons and the key
 * handling act on the model's draft rather than on the field, so the field learns of a suggestion
 * or a cancel by the same signal as any other change.
 */
#include "app/views/review/draft_editor.h"

#include "app/model/draft_note.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/ui/caption_label.h"
#include "app/ui/font.h"
#include "app/ui/key_chords.h"
#include "app/ui/keycap.h"
#include "app/ui/prominent_button.h"
#include "app/views/review/note_text_well.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace corvask {

namespace {

// The chord drawn as a key cap.
class KeycapView : public QWidget {
  public:
    KeycapView(QString keys, QWidget* parent) : QWidget(parent), keys(std::move(keys)) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The parameter hides the member and has been moved from by now, so the name has to be
        // read through this->keys.
        setAccessibleName(this->keys);
    }
    // toSize rounds to the nearest whole pixel, so a width of 20.4 would become 20 and cut the
    // cap; the added pixel makes it 21.
    QSize sizeHint() const override { return Keycap::size(keys).toSize() + QSize(1, 1); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Keycap::paint(&painter, QPointF(0, (height() - Keycap::size(keys).height()) / 2), keys, this);
    }

  private:
    QString keys;
};

QPushButton* small(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(Font::style(TextStyle::caption));
    button->setAccessibleName(text);
    return button;
}

} // namespace

DraftEditor::DraftEditor(RepositoryState* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("DraftEditor"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    m_editor = new NoteTextWell({Color::noteFill, 8, QMargins(10, 6, 10, 6), 60, 160, true}, this);
    m_editor->editor()->setAccessibleName(QStringLiteral("Note"));
    // The inner editor has the focus while the user types and sees keys before this widget does,
    // so the save chord and Escape must be caught by a filter on it.
    m_editor->editor()->installEventFilter(this);
    stack->addWidget(m_editor);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new KeycapView(KeyChords::text(ActionId::saveNote), this), 0, Qt::AlignVCenter);
    auto* hint = new CaptionLabel(QStringLiteral("adds the note"), this);
    hint->setColor(Color::inkTertiary);
    hint->setWordWrap(false);
    // Whole or not at all: a hint cut after "adds the" reads as a fault.
    hint->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    hint->setMinimumWidth(hint->sizeHint().width());
    row->addWidget(hint, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_suggest = small(QStringLiteral("Suggest Change"), this);
    m_suggest->setToolTip(
        QStringLiteral("Adds the line as a suggestion block to edit into what it should become"));
    row->addWidget(m_suggest);
    m_cancel = small(QStringLiteral("Cancel"), this);
    m_cancel->setToolTip(QStringLiteral("Cancel (Escape)"));
    row->addWidget(m_cancel);
    m_add = new ProminentButton(QStringLiteral("Add note"), this);
    m_add->setProminent(true);
    m_add->setColors(Color::note, Color::onNote);
    m_add->setFont(Font::style(TextStyle::caption));
    m_add->setAccessibleName(QStringLiteral("Add note"));
    m_add->setToolTip(QStringLiteral("Add note (%1)").arg(KeyChords::text(ActionId::saveNote)));
    row->addWidget(m_add);
    stack->addLayout(row);

    connect(m_suggest, &QPushButton::clicked, this, &DraftEditor::suggestChange);
    connect(m_cancel, &QPushButton::clicked, this, &DraftEditor::cancel);
    connect(m_add, &QPushButton::clicked, this, &DraftEditor::add);
    connect(m_editor, &NoteTextWell::textChanged, this, &DraftEditor::writeBody);
    connect(&ReviewState::of(*model), &ReviewState::draftNoteChanged, this, &DraftEditor::followDraft);
    // The signal tells only of later changes, so a draft that already exists is loaded by hand.
    // The constructor dereferences model and needs it non-null; the methods below test m_model
    // instead.
    followDraft();
}

// The fence has to begin on its own line, so a line break is put in only when the body lacks one
// at its end. Body "Use this" with line "int a;" gives "Use this\n```suggestion\nint a;\n```\n";
// an empty body starts straight with the fence.
QString DraftEditor::suggestionBlock(const QString& lineText, const QString& body) {
    QString block;
    if (!body.isEmpty() && !body.endsWith(QLatin1Char('\n'))) block += QLatin1Char('\n');
    block += QStringLiteral("```suggestion\n") + lineText + QStringLiteral("\n```\n");
    return body + block;
}

void DraftEditor::followDraft() {
    if (!m_model) return;
    const std::optional<DraftNote>& draft = ReviewState::of(*m_model).draftNote();
    m_suggest->setVisible(draft && draft->side == ReviewNote::Side::new_);
    m_editor->setText(draft ? draft->body : QString());
}

// Without a draft there is nothing to write to, which is also the state when followDraft empties
// the field after a cancel. Equal text returns early, so a change that came from the model is not
// sent back to it.
void DraftEditor::writeBody() {
    if (!m_model || !ReviewState::of(*m_model).draftNote()) return;
    DraftNote draft = *ReviewState::of(*m_model).draftNote();
    const QString text = m_editor->text();
    if (draft.body == text) return;
    draft.body = text;
    ReviewState::of(*m_model).setDraftNote(draft);
}

// Builds on the draft's body, which writeBody keeps current with the typing. The click may have
// moved the focus to the button, so it is handed back to the text.
void DraftEditor::suggestChange() {
    if (!m_model || !ReviewState::of(*m_model).draftNote()) return;
    DraftNote draft = *ReviewState::of(*m_model).draftNote();
    draft.body = suggestionBlock(draft.lineText, draft.body);
    ReviewState::of(*m_model).setDraftNote(draft);
    m_editor->editor()->setFocus();
}

void DraftEditor::cancel() {
    if (m_model) ReviewState::of(*m_model).setDraftNote(std::nullopt);
}

// No text is passed along: what gets saved is the model's draft, so writeBody must have stored the
// last edit before this runs.
void DraftEditor::add() {
    if (m_model) ReviewOperations::of(*m_model).saveDraftNote();
}

// The inner editor is the timer's context object, so the delayed call is dropped if the editor is
// destroyed first.
void DraftEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After the show, so a view that places the editor in the same turn does not take the focus back.
    QTimer::singleShot(0, m_editor->editor(), [editor = m_editor->editor()] { editor->setFocus(); });
}

void DraftEditor::keyPressEvent(QKeyEvent* event) {
    // Escape cancels wherever in the editor the focus is, a button included.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returning true keeps a handled key from the text field as well as from keyPressEvent, so one
// press acts once. Escape with a modifier held is left to the editor.
bool DraftEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor->editor() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (NoteTextWell::isSaveChord(*key)) {
            add();
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvask
