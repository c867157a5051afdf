#pragma once

#include "app/ui/tokens.h"

#include <QWidget>

namespace corvask {

// A short count ("+3", "12") in tabular digits and a colour token read at paint time, so counts
// beside each other line up and a changing one keeps its width.
class TabularCount : public QWidget {
    Q_OBJECT

  public:
    TabularCount(const QString& text, Color color, const QFont& font, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_text;
    Color m_color;
};

} // namespace corvask
