#include "app/ui/dialog_window.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

#include <utility>

namespace corvask {

namespace {

// Set on a dialog whose title is its sheet's heading.
constexpr const char* headingTitles = "corvaskTitleFromHeading";

bool isTextField(const QWidget* widget) {
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)) return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget)) return !text->isReadOnly();
    return false;
}

bool takesFocus(const QWidget* widget) {
    return widget->isVisibleTo(widget->window()) && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Gives the dialog its heading as title and its first field the focus each time it shows.
class DialogShowing : public QObject {
  public:
    DialogShowing(QDialog& dialog, bool titleFromHeading)
        : QObject(&dialog), m_titleFromHeading(titleFromHeading) {
        dialog.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events reach here while the dialog is taken apart too: it is only a widget then.
        auto* widget = static_cast<QWidget*>(watched);
        // A platform may take the activation away while the hide is under way, before the hide event.
        if (event->type() == QEvent::WindowActivate) m_active = true;
        if (event->type() == QEvent::WindowDeactivate && !widget->isHidden()) m_active = false;
        if (event->type() == QEvent::Hide && std::exchange(m_active, false))
            DialogWindow::handFocusBack(*widget);
        if (event->type() != QEvent::Show) return false;
        auto* dialog = static_cast<QDialog*>(watched);
        if (m_titleFromHeading) DialogWindow::followHeading(*dialog);
        // Set before the dialog becomes active, so activation hands the focus on to it. With nothing
        // to type into yet (a default button still off), the dialog keeps it: Return and Escape reach
        // it there, where a focused Cancel would take Space and Return.
        QWidget* field = DialogWindow::firstField(*dialog);
        (field ? field : dialog)->setFocus(Qt::OtherFocusReason);
        return false;
    }

  private:
    bool m_titleFromHeading;
    bool m_active = false;
};

} // namespace

void DialogWindow::prepare(QDialog& dialog, const QString& title) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setWindowModality(Qt::WindowModal);
    if (!title.isEmpty()) dialog.setWindowTitle(title);
    dialog.setProperty(headingTitles, title.isEmpty());
    new DialogShowing(dialog, title.isEmpty());
}

void DialogWindow::followHeading(QWidget& content) {
    auto* dialog = qobject_cast<QDialog*>(content.window());
    if (!dialog || !dialog->property(headingTitles).toBool()) return;
    if (auto* heading = content.findChild<QLabel*>(QStringLiteral("sheetTitle")))
        dialog->setWindowTitle(heading->text().simplified());
}

QWidget* DialogWindow::firstField(QWidget& dialog) {
    QWidget* firstOther = nullptr;
    QPushButton* byDefault = nullptr;
    for (QWidget* each = dialog.nextInFocusChain(); each && each != &dialog;
         each = each->nextInFocusChain()) {
        if (!dialog.isAncestorOf(each) || !takesFocus(each)) continue;
        if (isTextField(each)) return each;
        auto* button = qobject_cast<QPushButton*>(each);
        if (button && button->isDefault() && !byDefault) byDefault = button;
        if (!qobject_cast<QAbstractButton*>(each) && !firstOther) firstOther = each;
    }
    if (byDefault) return byDefault;
    return firstOther;
}

void DialogWindow::handFocusBack(const QWidget& dialog) {
    QWidget* window = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    if (!window) return;
    // Later: the platform settles the hide after it.
    QTimer::singleShot(0, window, [window] {
        if (window->isVisible()) window->activateWindow();
    });
}

void DialogWindow::centreOn(QWidget& window, const QWidget* over) {
    QRect area;
    if (over && over->isVisible())
        area = over->window()->frameGeometry();
    else if (QScreen* screen = window.screen())
        area = screen->availableGeometry();
    if (area.isEmpty()) return;
    QRect placed(QPoint(), window.frameGeometry().size());
    placed.moveCenter(area.center());
    if (QScreen* screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        placed.moveLeft(qBound(available.left(), placed.left(),
                               qMax(available.left(), available.right() - placed.width())));
        placed.moveTop(qBound(available.top(), placed.top(),
                              qMax(available.top(), available.bottom() - placed.height())));
    }
    window.move(placed.topLeft());
}

} // namespace corvask
