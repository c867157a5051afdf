/*
 * Wraps a plain text edit in a painted, rounded well that asks its layout for as much height as
 * the text needs. Typing and a new width both end in fittingHeight, and the last height asked for
 * is remembered so that the layout is only troubled when the answer changes.
 */
#include "app/views/review/note_text_well.h"

#include "app/ui/font.h"
#include "app/ui/key_chords.h"
#include "app/views/review/pen_rule.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QTextEdit>

namespace corvask {

NoteTextWell::NoteTextWell(const Look& look, QWidget* parent) : QWidget(parent), m_look(look) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_editor = new QTextEdit(this);
    m_editor->setAcceptRichText(false);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(Font::style(TextStyle::callout));
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setTabChangesFocus(true);
    // With no margin in the document, the look's padding is the only space around the text and
    // fittingHeight can simply add it.
    m_editor->document()->setDocumentMargin(0);
    // The edit and its viewport must not paint a background, or they would cover the well drawn in
    // paintEvent.
    m_editor->viewport()->setAutoFillBackground(false);
    applyColors();
    if (look.penRule) m_rule = new PenRule(this);
    connect(m_editor, &QTextEdit::textChanged, this, &NoteTextWell::textChanged);
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] {
                // The document's size also changes while the height stays at a limit, and then
                // there is nothing to lay out again.
                const int height = fittingHeight();
                if (height == m_lastHeight) return;
                m_lastHeight = height;
                updateGeometry();
            });
}

// Only recognises the chord; the well does not act on it, so its owner has to watch the editor's
// keys.
bool NoteTextWell::isSaveChord(const QKeyEvent& event) {
    return KeyChords::sendsMessage(event.keyCombination());
}

QString NoteTextWell::text() const {
    return m_editor->toPlainText();
}

void NoteTextWell::setText(const QString& text) {
    // Setting the same text would still move the cursor, clear the undo history and emit
    // textChanged, which could go round in circles with an owner that writes back what it hears.
    if (text == m_editor->toPlainText()) return;
    m_editor->setPlainText(text);
    m_editor->moveCursor(QTextCursor::End);
}

// Rounds up so that the last line is not cut. With padding of 4 and 4 and limits of 50 and 140, a
// text 30 high gives 50, one of 100 gives 108 and one of 200 gives 140, where the editor scrolls.
int NoteTextWell::fittingHeight() const {
    const int content = int(std::ceil(m_editor->document()->size().height()));
    return std::clamp(content + m_look.padding.top() + m_look.padding.bottom(), m_look.minimumHeight,
                      m_look.maximumHeight);
}

QSize NoteTextWell::sizeHint() const {
    return {200, fittingHeight()};
}

QSize NoteTextWell::minimumSizeHint() const {
    return {80, fittingHeight()};
}

void NoteTextWell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The editor has to take its new width first, because the height measured below comes from the
    // text as wrapped there.
    m_editor->setGeometry(rect().marginsRemoved(m_look.padding));
    if (m_rule) m_rule->setGeometry(0, 0, PenRule::ruleWidth, height());
    // A new width wraps the text anew.
    const int height = fittingHeight();
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
}

void NoteTextWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Tokens::color(m_look.fill, this));
    painter.drawRoundedRect(QRectF(rect()), m_look.radius, m_look.radius);
}

void NoteTextWell::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void NoteTextWell::applyColors() {
    QPalette colors = m_editor->palette();
    // Transparent, so that the well's fill shows behind the text.
    colors.setBrush(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, Tokens::color(Color::ink, this));
    if (colors == m_editor->palette()) return;
    m_editor->setPalette(colors);
}

} // namespace corvask
