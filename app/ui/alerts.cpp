#include "app/ui/alerts.h"

#include "app/platform/dialog_answer.h"

#include "app/ui/dialog_window.h"
#include "app/ui/symbols.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

#include <memory>

namespace corvask {

namespace {
// Without a given parent the alert sits over the window the user works in.
QWidget* owner(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}

// Room a title bar takes besides its text: its buttons and icon on the sides, with as much on the
// other side as titles are often centred.
constexpr int titleBarButtons = 2 * 80;
// What a message box takes beside its text: its icon, the gap to it and its margins.
constexpr int commandBoxFurniture = 120;

// A box measures its title in a plain font with little room for the window manager's buttons, so a
// narrow alert's title came out cut ("Somethin…ent wrong"). A strut in its layout, put back each time
// it shows since the box rebuilds its layout as it changes, keeps it wide enough.
class TitleRoom : public QObject {
  public:
    explicit TitleRoom(QMessageBox& box) : QObject(&box), m_strut(new QWidget(&box)) {
        m_strut->setObjectName(QStringLiteral("titleRoom"));
        m_strut->setFixedHeight(0);
        box.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* box = static_cast<QMessageBox*>(watched);
        auto* grid = qobject_cast<QGridLayout*>(box->layout());
        m_strut->setFixedWidth(alertTitleWidth(box->windowTitle()));
        if (grid && grid->indexOf(m_strut) < 0) grid->addWidget(m_strut, grid->rowCount(), 0, 1, -1);
        return false;
    }

  private:
    QWidget* m_strut;
};

// git sets a command to run out on a line of its own, indented by a tab ("\tgit config --global --add
// safe.directory <path>"). A path breaks after any "/", so such a line would be cut inside its path:
// the label is made as wide as the widest one, as far as a message box may grow on the screen.
int commandWidth(const QString& informative, const QLabel& label) {
    // Measured as a selectable label lays its text out, tab stops and all.
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(label.font());
    int widest = 0;
    for (const QString& line : informative.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('\t'))) {
            document.setPlainText(line);
            widest = std::max(widest, int(std::ceil(document.idealWidth())) + 1);
        }
    const QScreen* screen = label.screen();
    if (!screen || widest == 0) return widest;
    // Beyond this a message box wraps anywhere: its own limit, less its icon and margins.
    const int screenWidth = screen->availableGeometry().width();
    const int boxLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    return std::min(widest, std::max(0, boxLimit - commandBoxFurniture));
}

} // namespace

int alertTitleWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.15);
    else
        font.setPixelSize(qRound(font.pixelSize() * 1.15));
    return QFontMetrics(font).horizontalAdvance(title) + titleBarButtons;
}

void preparePlainMessageBox(QMessageBox& box, const QString& message, const QString& informative) {
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    // Paths and git's words are shown as they are, never as markup, and can be selected and copied;
    // a command git sets out reads on one line.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMinimumWidth(commandWidth(informative, *label));
    }
    DialogWindow::prepare(box, message.section(QLatin1Char('\n'), 0, 0));
    if (!box.findChild<QWidget*>(QStringLiteral("titleRoom"))) new TitleRoom(box);
    // The icon set's symbols, not the style's older pictures.
    if (box.icon() == QMessageBox::Warning || box.icon() == QMessageBox::Critical) {
        const Color tint = box.icon() == QMessageBox::Critical ? Color::negative : Color::warning;
        box.setIconPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle"),
                                          Tokens::color(tint, &box), 48, box.devicePixelRatioF()));
    }
}

QCoro::Task<> Alerts::informOpen(QString message, QString informative) {
    inform(message, informative);
    co_return;
}

QCoro::Task<int> Alerts::askOpen(QString message, QString informative, QStringList buttons) {
    co_return ask(message, informative, buttons);
}

namespace {

QMessageBox* informBox(QWidget* parent, const QString& message, const QString& informative) {
    auto* box =
        new QMessageBox(QMessageBox::Information, QString(), QString(), QMessageBox::Ok, owner(parent));
    preparePlainMessageBox(*box, message, informative);
    return box;
}

// The warning with its buttons; the list holds them in the order given.
QMessageBox* askBox(QWidget* parent, const QString& message, const QString& informative,
                    const QStringList& buttons, QList<QAbstractButton*>& added) {
    auto* box =
        new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, owner(parent));
    preparePlainMessageBox(*box, message, informative);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool isCancel = buttons[i] == QStringLiteral("Cancel");
        QPushButton* button =
            box->addButton(buttons[i], isCancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        if (i == 0) box->setDefaultButton(button);
        if (isCancel) box->setEscapeButton(button);
        added.append(button);
    }
    return box;
}

} // namespace

void MessageBoxAlerts::inform(const QString& message, const QString& informative) {
    const std::unique_ptr<QMessageBox> box(informBox(parent, message, informative));
    box->exec();
}

int MessageBoxAlerts::ask(const QString& message, const QString& informative, const QStringList& buttons) {
    QList<QAbstractButton*> added;
    const std::unique_ptr<QMessageBox> box(askBox(parent, message, informative, buttons, added));
    box->exec();
    return int(added.indexOf(box->clickedButton()));
}

QCoro::Task<> MessageBoxAlerts::informOpen(QString message, QString informative) {
    auto seen = DialogAnswer<int>(
        informBox(parent, message, informative), [](QDialog&, int) { return 0; }, 0);
    co_await seen;
}

QCoro::Task<int> MessageBoxAlerts::askOpen(QString message, QString informative, QStringList buttons) {
    QList<QAbstractButton*> added;
    QMessageBox* box = askBox(parent, message, informative, buttons, added);
    auto answer = DialogAnswer<int>(
        box,
        [added](QDialog& closed, int) {
            return int(added.indexOf(static_cast<QMessageBox&>(closed).clickedButton()));
        },
        -1);
    const int choice = co_await answer;
    co_return choice;
}

} // namespace corvask
