#pragma once

#include "app/switcher/switcher_row.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace corvask {

// The bar under the switcher's list: the program's mark and name, the hot key, and, while a row is
// current, the keys that start a session beside it or open it.
class SwitcherFooter : public QWidget {
    Q_OBJECT

  public:
    static constexpr int barHeight = 40;

    explicit SwitcherFooter(QWidget* parent = nullptr);

    void setHotKey(const std::optional<QString>& hotKey);
    // None while the list is empty: the hints then go.
    void setCurrentRow(const std::optional<SwitcherRow>& row);

    // The texts shown, left to right, key caps included.
    QStringList items() const;
    // The cap of the new-session chord, as the key table has it ("Ctrl+↩").
    static QString newSessionKey();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QString> m_hotKey;
    std::optional<SwitcherRow> m_row;
};

} // namespace corvask
