#pragma once

#include <QObject>
#include <functional>

class QLineEdit;

namespace corvask {

// Return (or Enter) in a field of a row acts on that row, and goes no further: the sheet's default
// button would close the sheet and drop what was typed.
class RowReturn : public QObject {
    Q_OBJECT

  public:
    // Owned by the field.
    static void install(QLineEdit* field, std::function<void()> act);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    RowReturn(QLineEdit* field, std::function<void()> act);

    std::function<void()> m_act;
};

} // namespace corvask
