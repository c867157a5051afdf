/*
 * Filters the key presses of one line edit and runs a callback on Return or Enter.
 */
#include "app/views/sheets/row_return.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace corvask {

RowReturn::RowReturn(QLineEdit* field, std::function<void()> act) : QObject(field), m_act(std::move(act)) {
    field->installEventFilter(this);
}

void RowReturn::install(QLineEdit* field, std::function<void()> act) {
    new RowReturn(field, std::move(act));
}

bool RowReturn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the keypad carries KeypadModifier, so that one is ignored; Shift+Return still
    // passes on.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return QObject::eventFilter(watched, event);
    m_act();
    // Consumes the press, so the field does not handle it either.
    return true;
}

} // namespace corvask
