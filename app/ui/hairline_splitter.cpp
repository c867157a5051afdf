/*
 * Replaces the splitter's handles with ones that paint only a flat hairline fill, and keeps the
 * panes from being dragged shut.
 */
#include "app/ui/hairline_splitter.h"

#include "app/ui/tokens.h"

#include <QPainter>

namespace corvask {

namespace {

class HairlineHandle : public QSplitterHandle {
  public:
    using QSplitterHandle::QSplitterHandle;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Tokens::color(Color::hairline, this));
    }
};

} // namespace

HairlineSplitter::HairlineSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
    setHandleWidth(1);
    setChildrenCollapsible(false);
}

QSplitterHandle* HairlineSplitter::createHandle() {
    // QSplitter calls this whenever it needs a handle; the splitter passed as parent owns it.
    return new HairlineHandle(orientation(), this);
}

} // namespace corvask
