/*
 * Lays out a single row with a search field, a status label and three buttons, and turns typing,
 * clicks, Return and Escape into signals. It neither searches nor hides itself: that is left to
 * whatever is connected to the signals, which can read text() and report back through
 * showStatus().
 */
#include "app/terminal/terminal_find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace corvask {

TerminalFindBar::TerminalFindBar(QWidget* parent)
    : QFrame(parent), field(new QLineEdit(this)), status(new QLabel(this)) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    field->setPlaceholderText(tr("Find"));
    field->setClearButtonEnabled(true);
    // Without this, QLabel would guess the format, and a status that looks like markup would be
    // rendered as rich text.
    status->setTextFormat(Qt::PlainText);
    auto button = [this](const QString& text, auto signal) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, signal);
        return b;
    };
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(field, 1);
    layout->addWidget(status);
    layout->addWidget(button(tr("Previous"), &TerminalFindBar::previousRequested));
    layout->addWidget(button(tr("Next"), &TerminalFindBar::nextRequested));
    layout->addWidget(button(tr("Done"), &TerminalFindBar::closed));
    // QLineEdit emits textEdited for the user's edits but not for its setText(), so filling the
    // field through setText() does not announce a change.
    connect(field, &QLineEdit::textEdited, this, &TerminalFindBar::textEdited);
    connect(field, &QLineEdit::returnPressed, this, &TerminalFindBar::nextRequested);
}

QString TerminalFindBar::text() const {
    return field->text();
}

void TerminalFindBar::setText(const QString& text) {
    field->setText(text);
}

void TerminalFindBar::focusField() {
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void TerminalFindBar::showStatus(const QString& text) {
    status->setText(text);
}

void TerminalFindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT closed();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace corvask
