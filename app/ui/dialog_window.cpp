#include "app/ui/dialog_window.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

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

// Whether `dialog` is modal to `window`: the window is its parent's or further up.
bool blocks(const QWidget& dialog, const QWidget* window) {
    for (const QWidget* over = dialog.parentWidget(); over; over = over->window()->parentWidget())
        if (over->window() == window) return true;
    return false;
}

// Activates the window later (the platform settles the hide after it) and puts the focus back on the
// widget that had it there, when it still can take it. Where the window's focus was moved while the
// dialog showed (a request typed into an agent's terminal), it goes there instead. A dialog that has
// come over the window since keeps the keyboard: activating the window it blocks would leave the keys
// going nowhere.
void activateLater(const QPointer<QWidget>& window, const QPointer<QWidget>& field) {
    if (!window) return;
    QTimer::singleShot(0, window, [window, field] {
        if (!window->isVisible()) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != window && blocks(*modal, window)) {
            modal->activateWindow();
            return;
        }
        QWidget* moved = window->focusWidget();
        QWidget* target = moved && moved != field && takesFocus(moved) ? moved : field.data();
        window->activateWindow();
        if (target && target->window() == window && takesFocus(target))
            target->setFocus(Qt::ActiveWindowFocusReason);
    });
}

// Keeps the keyboard with a dialog while it shows, however late the platform maps it: it asks to be
// activated once its window is exposed, and again whenever a window it blocks takes the activation
// (a window manager may hand it to the window under the dialog, or an earlier request may land late).
class KeyboardKeeper : public QObject {
  public:
    explicit KeyboardKeeper(QDialog& dialog) : QObject(&dialog), m_dialog(&dialog) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
            if (!focused || !m_dialog->isVisible() || focused == m_dialog->windowHandle()) return;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->windowHandle() == focused && blocks(*m_dialog, window)) takeKeyboardLater();
        });
    }

    // The window exists once the dialog is about to show.
    void watchWindow() {
        QWindow* window = m_dialog->windowHandle();
        if (window && window != m_watched) {
            window->installEventFilter(this);
            m_watched = window;
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_watched && event->type() == QEvent::Expose && m_watched->isExposed())
            takeKeyboardLater();
        return false;
    }

  private:
    void takeKeyboardLater() {
        QTimer::singleShot(0, this, [this] {
            // A dialog under another one (a sheet under its alert) leaves the keyboard to that one.
            if (!m_dialog->isVisible() || m_dialog->isActiveWindow() ||
                QApplication::activeModalWidget() != m_dialog)
                return;
            m_dialog->activateWindow();
            m_dialog->raise();
        });
    }

    QDialog* m_dialog;
    QPointer<QWindow> m_watched;
};

// Gives the dialog its heading as title and its first field the focus each time it shows, and the
// focus back to where it was when it goes: an alert over a sheet hands it to the sheet, not to the
// window the sheet blocks.
class DialogShowing : public QObject {
  public:
    DialogShowing(QDialog& dialog, bool titleFromHeading)
        : QObject(&dialog), m_titleFromHeading(titleFromHeading), m_keeper(new KeyboardKeeper(dialog)) {
        dialog.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Events reach here while the dialog is taken apart too: it is only a widget then.
        auto* widget = static_cast<QWidget*>(watched);
        // A platform may take the activation away while the hide is under way, before the hide event.
        if (event->type() == QEvent::WindowActivate) m_active = true;
        if (event->type() == QEvent::WindowDeactivate && !widget->isHidden()) m_active = false;
        if (event->type() == QEvent::Hide && std::exchange(m_active, false)) giveFocusBack(*widget);
        if (event->type() != QEvent::Show) return false;
        auto* dialog = static_cast<QDialog*>(watched);
        rememberFocus(*dialog);
        if (m_titleFromHeading) DialogWindow::followHeading(*dialog);
        // Set before the dialog becomes active, so activation hands the focus on to it. With nothing
        // to type into yet (a default button still off), the dialog keeps it: Return and Escape reach
        // it there, where a focused Cancel would take Space and Return.
        QWidget* field = DialogWindow::firstField(*dialog);
        (field ? field : dialog)->setFocus(Qt::OtherFocusReason);
        m_keeper->watchWindow();
        return false;
    }

  private:
    void rememberFocus(const QWidget& dialog) {
        QWidget* focused = QApplication::focusWidget();
        QWidget* active = QApplication::activeWindow();
        if (active == &dialog || (focused && dialog.isAncestorOf(focused))) return;
        m_returnWindow = active;
        m_returnField = focused && focused->window() == active ? focused : nullptr;
    }

    void giveFocusBack(const QWidget& dialog) {
        if (m_returnWindow && m_returnWindow->isVisible() && m_returnWindow != &dialog)
            activateLater(m_returnWindow, m_returnField);
        else
            DialogWindow::handFocusBack(dialog);
    }

    bool m_titleFromHeading;
    KeyboardKeeper* m_keeper;
    bool m_active = false;
    QPointer<QWidget> m_returnWindow;
    QPointer<QWidget> m_returnField;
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
    activateLater(dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr, nullptr);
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
