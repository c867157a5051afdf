/*
 * Lays out a single default button at the trailing edge that calls the dismiss callback.
 */
#include "app/views/sheets/done_button.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace corvask {

DoneButton::DoneButton(SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_dismiss(std::move(dismiss)), m_button(new QPushButton(tr("Done"), this)) {
    setObjectName(QStringLiteral("doneButton"));
    m_button->setObjectName(QStringLiteral("done"));
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // An empty callback is allowed and makes the click do nothing.
        if (m_dismiss) m_dismiss();
    });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 0);
    row->addStretch(1);
    row->addWidget(m_button);
}

} // namespace corvask
