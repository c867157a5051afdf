#include "app/views/sheets/sheet_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace corvask {

SheetButtons::SheetButtons(SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_dismiss(std::move(dismiss)), m_cancel(new QPushButton(tr("Cancel"), this)),
      m_row(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("sheetButtons"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_dismiss) m_dismiss();
    });
    m_row->setContentsMargins(0, 8, 0, 0);
    m_row->addWidget(m_cancel);
    m_row->addStretch(1);
}

QPushButton* SheetButtons::addAction(const QString& title) {
    auto* button = new QPushButton(title, this);
    // In a dialog a focused button would take Return; only the default one may.
    button->setAutoDefault(false);
    m_row->addWidget(button);
    m_actions.append(button);
    return button;
}

void SheetButtons::setDefaultAction(QPushButton* button) {
    for (QPushButton* each : std::as_const(m_actions))
        each->setDefault(each == button);
}

} // namespace corvask
