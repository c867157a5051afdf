/*
 * Paints the rounded card behind the switcher, see-through or solid. The constructor asks once
 * whether a compositor runs; after that only setTranslucent changes the answer, and fill() turns
 * it into the colour that paintEvent uses.
 */
#include "app/switcher/backdrop.h"

#include "app/ui/tokens.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace corvask {

Backdrop::Backdrop(QWidget* parent) : QWidget(parent), m_translucent(compositorRuns()) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool Backdrop::compositorRuns() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return true;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // The selection a compositing manager owns for screen 0.
    const QByteArray name = "_NET_WM_CM_S0";
    // The 1 asks for the atom only if it exists already, so a name no program has registered comes
    // back as none. XCB replies are allocated with malloc, so free releases them.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, name.size(), name.constData()), nullptr), &std::free);
    if (!atom || !atom->atom) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

void Backdrop::setTranslucent(bool translucent) {
    m_translucent = translucent;
    update();
}

QColor Backdrop::fill() const {
    QColor color = Tokens::color(Color::raised, this);
    if (m_translucent) color.setAlphaF(float(opacity));
    return color;
}

void Backdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, fill());
    // The outline: white at 10% just inside the rounded edge.
    QPainterPath outline;
    // Inset by half the pen's width of 0.5, so the whole stroke falls inside the widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
    painter.setPen(QPen(QColor(255, 255, 255, 26), 0.5));
    painter.drawPath(outline);
}

} // namespace corvask
