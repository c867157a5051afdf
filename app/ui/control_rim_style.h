#pragma once

#include <QProxyStyle>

namespace corvask {

// The platform style, with the rims of check boxes, radio buttons and text fields (one line or
// several) kept visible on a dark canvas: Fusion draws them a shade darker than the window, which
// vanishes there.
class ControlRimStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    // Wraps the application's style; once is enough, later calls do nothing.
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

} // namespace corvask
