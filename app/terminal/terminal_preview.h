#pragma once

#include "kit/terminalstyle/terminal_colors.h"

#include <QFont>
#include <QWidget>

namespace corvask {

class TerminalLook;

// A small sample terminal in the look's colours and font: a prompt, a changed file, an agent's
// status line and the sixteen ANSI colours as swatches. It follows the look and the appearance it
// is drawn in.
class TerminalPreview : public QWidget {
    Q_OBJECT

  public:
    explicit TerminalPreview(TerminalLook& look, QWidget* parent = nullptr);

    // The colours it draws with now: the look's for the appearance of the widget.
    TerminalColors colors() const;
    QFont terminalFont() const;
    qreal fontScale() const; // of the look's size over the font's own

    // Where swatch `index` (0-15) is drawn.
    QRectF swatchRect(int index) const;
    // "ANSI 3: #AABBCC".
    static QString swatchToolTip(int index, const TerminalColors& colors);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    struct Piece {
        QString text;
        int color; // an ANSI index, or -1 for the foreground
    };
    static const QList<QList<Piece>>& lines();
    int textHeight() const;

    TerminalLook& m_look;
};

} // namespace corvask
