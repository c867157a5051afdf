#pragma once

#include <QWidget>

namespace corvask {

// The amber rule along the leading edge of a note card, the draft editor and the welcome header:
// 3 pixels wide, as tall as it is placed, its leading corners rounded.
class PenRule : public QWidget {
    Q_OBJECT

  public:
    static constexpr int ruleWidth = 3;
    static constexpr qreal cornerRadius = 8;

    explicit PenRule(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {ruleWidth, 36}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvask
