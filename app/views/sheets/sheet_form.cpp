/*
 * Sets up the form layout inside the well: right-aligned labels that stay beside their fields, and
 * fields that grow into the remaining width.
 */
#include "app/views/sheets/sheet_form.h"

#include <QFormLayout>

namespace corvask {

SheetForm::SheetForm(QWidget* parent) : FieldWell(parent), m_rows(new QFormLayout(this)) {
    m_rows->setContentsMargins(12, 10, 12, 10);
    m_rows->setHorizontalSpacing(12);
    m_rows->setVerticalSpacing(8);
    m_rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_rows->setRowWrapPolicy(QFormLayout::DontWrapRows);
    m_rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace corvask
