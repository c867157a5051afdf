#pragma once

#include "app/ui/tokens.h"

#include <QToolButton>

namespace corvask {

// A borderless button that shows one symbol in a colour token, drawn in the appearance of the
// moment, with a soft fill under the pointer. With a menu it opens the menu on a click and draws no
// indicator. It carries no style sheet, so cards that hold several stay cheap to make.
class SymbolButton : public QToolButton {
    Q_OBJECT

  public:
    SymbolButton(const QString& symbol, int size, Color color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_symbol;
    int m_size;
    Color m_color;
};

} // namespace corvask
