#pragma once

#include <QRadioButton>

namespace corvask {

// A radio button whose title wraps onto as many lines as the width it is given needs, the indicator
// level with the first line: a sheet's choices are never cut at its edge, whatever the font.
class WrappingRadioButton : public QRadioButton {
    Q_OBJECT

  public:
    explicit WrappingRadioButton(const QString& text = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

  private:
    // Where the title starts: past the indicator and its spacing.
    int textLeft() const;
    QRect textRect(int width) const;
};

} // namespace corvask
