/*
 * Lays note cards out in blocks whose height follows their width. Both kinds of block first match
 * their cards to the notes by id, then empty their layout and fill it again in order, so a card
 * outlives a rebuild while its note remains. One kind adds a draft editor and moves its left
 * margin with the width; the other puts a title on top and a caption over each card. A layout
 * request in a block is passed on as a signal that its height may have changed.
 */
#include "app/views/review/inline_notes.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "app/views/review/draft_editor.h"
#include "app/views/review/note_card.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace corvask {

namespace {

// Where the code's text starts, past the line numbers; and the least the cards move in by.
constexpr int codeIndent = 112;
constexpr int leastIndent = 12;
constexpr int rightInset = 16;

void takeAll(QLayout* layout) {
    // Deleting a layout item, or a nested layout, leaves its widgets alive as children of the
    // block. Widgets no longer wanted must be deleted separately.
    while (layout->count() > 0)
        delete layout->takeAt(0);
}

} // namespace

// With cards for a and b and notes b and c, b's card is reused, c gets a new one and a's goes. The
// result has one card per note, in the same order, which setNotes() relies on. Placing the cards
// in the layout is left to the caller.
void NotesBlock::matchCards(RepositoryState* model, const QList<ReviewNote>& notes) {
    QList<NoteCard*> old = m_cards;
    m_cards.clear();
    for (const ReviewNote& note : notes) {
        const auto found = std::find_if(old.begin(), old.end(),
                                        [&note](NoteCard* card) { return card->note().id == note.id; });
        if (found != old.end()) {
            (*found)->setNote(note);
            m_cards.append(*found);
            // A matched card leaves the list, so what remains after the loop are the cards without
            // a note.
            old.erase(found);
        } else {
            m_cards.append(new NoteCard(model, note, this));
        }
    }
    for (NoteCard* gone : old) {
        // deleteLater() waits for the event loop; hiding takes the card off the screen now.
        gone->hide();
        gone->deleteLater();
    }
}

int NotesBlock::heightForWidth(int width) const {
    // The draft editor alone has no height that depends on the width.
    const int height = layout()->totalHeightForWidth(width);
    // The layout answers -1 when nothing in it has a height that depends on width.
    return height >= 0 ? height : layout()->totalSizeHint().height();
}

bool NotesBlock::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) Q_EMIT heightChanged();
    return handled;
}

void NotesBlock::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Tokens::color(Color::canvas, this));
}

InlineNotes::InlineNotes(RepositoryState* model, QWidget* parent) : NotesBlock(parent), m_model(model) {
    setObjectName(QStringLiteral("InlineNotes"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(codeIndent, 8, rightInset, 8);
    m_stack->setSpacing(8);
}

void InlineNotes::indentFor(int width) const {
    int least = 0;
    for (const NoteCard* card : cards())
        least = std::max(least, card->headerWidth());
    // The indent gives way so that the widest card header still fits. With a header of 300, a
    // width of 600 leaves 284 and is held to 112, 400 leaves 84 and uses it, and 250 leaves -66
    // and stops at 12.
    const int indent = std::clamp(width - rightInset - least, leastIndent, codeIndent);
    // New margins invalidate the layout, so they are set just when the indent differs.
    if (m_stack->contentsMargins().left() != indent) m_stack->setContentsMargins(indent, 8, rightInset, 8);
}

int InlineNotes::heightForWidth(int width) const {
    // The indent narrows the cards and so changes their height; it must be set for the asked width
    // before measuring.
    indentFor(width);
    return NotesBlock::heightForWidth(width);
}

void InlineNotes::resizeEvent(QResizeEvent* event) {
    // A height query for another width may have left its own indent behind, so it is worked out
    // again for the real one.
    indentFor(width());
    NotesBlock::resizeEvent(event);
}

void InlineNotes::setContent(const QList<ReviewNote>& notes, bool draft) {
    matchCards(m_model, notes);
    // An editor already open is kept, and with it the text being written.
    if (draft && !m_draft) m_draft = new DraftEditor(m_model, this);
    if (!draft && m_draft) {
        m_draft->hide();
        m_draft->deleteLater();
        // Cleared at once, so the rebuild below leaves the old editor out and a later draft gets a
        // new one.
        m_draft = nullptr;
    }
    takeAll(m_stack);
    for (NoteCard* card : cards()) {
        m_stack->addWidget(card);
        card->show();
    }
    if (m_draft) {
        m_stack->addWidget(m_draft);
        m_draft->show();
    }
}

OrphanNotes::OrphanNotes(RepositoryState* model, QWidget* parent) : NotesBlock(parent), m_model(model) {
    setObjectName(QStringLiteral("OrphanNotes"));
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(12, 12, 12, 12);
    m_stack->setSpacing(8);
    QFont font = Font::style(TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    m_symbol = new QLabel(this);
    m_title = new QLabel(QStringLiteral("The code these notes were on has changed"), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(font);
    applyColors();
}

QString OrphanNotes::lineCaption(const ReviewNote& note) {
    // Spaces and tabs only: the caption is one line of code.
    qsizetype start = 0;
    qsizetype end = note.lineText.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(note.lineText[start]))
        ++start;
    while (end > start && blank(note.lineText[end - 1]))
        --end;
    return QStringLiteral("Line ") + QString::number(note.line) +
           (note.side == ReviewNote::Side::old ? QStringLiteral(" (removed)") : QString()) +
           QStringLiteral(": ") + note.lineText.mid(start, end - start);
}

void OrphanNotes::setNotes(const QList<ReviewNote>& notes) {
    matchCards(m_model, notes);
    // Captions hold no state and are made anew, unlike the cards. The symbol and title labels stay
    // and go back into a new row.
    for (QLabel* caption : m_captions)
        caption->deleteLater();
    m_captions.clear();
    takeAll(m_stack);
    auto* title = new QHBoxLayout;
    title->setSpacing(4);
    title->addWidget(m_symbol);
    title->addWidget(m_title, 1);
    m_stack->addLayout(title);
    for (int i = 0; i < cards().size(); ++i) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(4);
        auto* caption = new QLabel(lineCaption(notes[i]), this);
        // Code may look like markup, so it is shown as typed.
        caption->setTextFormat(Qt::PlainText);
        caption->setFont(Font::codeSmall());
        // A long line of code must not widen the block, so the caption's width hint is ignored.
        caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_captions.append(caption);
        entry->addWidget(caption);
        entry->addWidget(cards()[i]);
        cards()[i]->show();
        m_stack->addLayout(entry);
    }
    // The new captions have the default text colour until this runs.
    applyColors();
}

void OrphanNotes::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColors();
}

void OrphanNotes::applyColors() {
    const QColor noteText = Tokens::color(Color::noteText, this);
    const int size = QFontMetrics(m_title->font()).height();
    // The colour is drawn into the pixmap, so a palette change needs a new one. Its size follows
    // the title's line height.
    m_symbol->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.bubble"), noteText, size,
                                        devicePixelRatioF(), SymbolWeight::semibold));
    QPalette colors = m_title->palette();
    colors.setColor(QPalette::WindowText, noteText);
    if (colors != m_title->palette()) m_title->setPalette(colors);
    for (QLabel* caption : m_captions) {
        QPalette muted = caption->palette();
        muted.setColor(QPalette::WindowText, Tokens::color(Color::inkTertiary, this));
        if (muted != caption->palette()) caption->setPalette(muted);
    }
}

} // namespace corvask
