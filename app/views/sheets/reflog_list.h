#pragma once

#include "app/ui/painted_list_view.h"
#include "app/views/sheets/reflog_row.h"
#include "kit/history/reflog_entry.h"

#include <QList>

namespace corvask {

// The reflog entries as one painted list: each row shows its actions while the pointer is over it,
// and screen readers meet each entry with those actions as its buttons.
class ReflogList : public PaintedListView {
    Q_OBJECT

  public:
    explicit ReflogList(QWidget* parent = nullptr);

    void setEntries(QList<ReflogEntry> entries);
    const QList<ReflogEntry>& entries() const { return m_entries; }
    void setCanReset(bool canReset);
    bool canReset() const { return m_canReset; }

    QSize sizeHint() const override;

  Q_SIGNALS:
    void newBranch(const ReflogEntry& entry);
    void resetHere(const ReflogEntry& entry);

  protected:
    int rowCount() const override;
    Row row(int index) const override;
    bool activateRow(int index) override;
    QList<Control> rowControls(int index) const override;
    void pressControl(int index, int control) override;
    void paintRow(QPainter& painter, int index, const QRect& rect) override;

    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void press(int index, ReflogRow::Part part);
    // Where the row's actions lie, inside its padding.
    static QRect actionsBox(const QRect& rowRect);

    QList<ReflogEntry> m_entries;
    bool m_canReset = true;
};

} // namespace corvask
