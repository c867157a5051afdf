#include "app/views/sheets/sheet_buttons.h"

#include "app/ui/tokens.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

namespace corvask {

namespace {

// A push button whose title takes the negative colour of the appearance it is drawn in.
class DestructiveButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void paintEvent(QPaintEvent* event) override {
        const QColor wanted = Tokens::color(Color::negative, this);
        if (palette().color(QPalette::ButtonText) != wanted) {
            QPalette colors = palette();
            colors.setColor(QPalette::Active, QPalette::ButtonText, wanted);
            colors.setColor(QPalette::Inactive, QPalette::ButtonText, wanted);
            setPalette(colors);
        }
        QPushButton::paintEvent(event);
    }
};

// The desktop's order of buttons, without the box's habit of making its first accepting button the
// default when it shows: each sheet says which button Return presses, if any.
class ButtonRow : public QDialogButtonBox {
  public:
    using QDialogButtonBox::QDialogButtonBox;

  protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Show) return QWidget::event(event);
        return QDialogButtonBox::event(event);
    }
};

} // namespace

QPushButton* destructiveButton(const QString& title, QWidget* parent) {
    return new DestructiveButton(title, parent);
}

QString literalTitle(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

SheetButtons::SheetButtons(SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_dismiss(std::move(dismiss)), m_cancel(new QPushButton(tr("Cancel"), this)),
      m_box(new ButtonRow(this)) {
    setObjectName(QStringLiteral("sheetButtons"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_dismiss) m_dismiss();
    });
    m_box->addButton(m_cancel, QDialogButtonBox::RejectRole);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 0);
    row->addWidget(m_box);
}

QPushButton* SheetButtons::addAction(const QString& title) {
    return add(new QPushButton(title, this), QDialogButtonBox::AcceptRole);
}

QPushButton* SheetButtons::addDestructiveAction(const QString& title) {
    return add(new DestructiveButton(title, this), QDialogButtonBox::DestructiveRole);
}

QPushButton* SheetButtons::add(QPushButton* button, QDialogButtonBox::ButtonRole role) {
    // In a dialog a focused button would take Return; only the default one may.
    button->setAutoDefault(false);
    m_box->addButton(button, role);
    m_actions.append(button);
    return button;
}

void SheetButtons::setDefaultAction(QPushButton* button) {
    for (QPushButton* each : std::as_const(m_actions))
        each->setDefault(each == button);
}

} // namespace corvask
