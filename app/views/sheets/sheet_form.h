#pragma once

#include "app/ui/field_well.h"

class QFormLayout;

namespace corvask {

// The rows of a sheet's form, labels beside their fields, in one rounded well.
class SheetForm : public FieldWell {
    Q_OBJECT

  public:
    explicit SheetForm(QWidget* parent = nullptr);

    QFormLayout* rows() const { return m_rows; }

  private:
    QFormLayout* m_rows;
};

} // namespace corvask
