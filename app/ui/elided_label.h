#pragma once

#include "app/ui/tokens.h"

#include <QLabel>

namespace corvask {

// One line of plain text in a colour token, cut with an ellipsis where it does not fit; the whole
// text shows as its tooltip while it is cut.
class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    ElidedLabel(const QString& text, Color color, const QFont& font, Qt::TextElideMode mode,
                QWidget* parent = nullptr);

    // Lets the mouse select the text; while it is cut, the label's Select All and Copy still take the
    // whole text.
    void setSelectable(bool on);
    QSize minimumSizeHint() const override;
    // The text as drawn now.
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    Color m_color;
    Qt::TextElideMode m_mode;
    struct Cut {
        QString text;
        int width = -1;
        QFont font;
        QString shown;
    };
    mutable Cut m_cut;
};

} // namespace corvask
