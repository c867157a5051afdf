#pragma once

#include <QList>
#include <QRectF>
#include <QScrollArea>
#include <QString>

namespace corvask {

// One row of the shortcuts window: its key caps (with the plain texts between them) and what they do.
struct ShortcutsRow {
    struct Piece {
        QString text;
        bool cap = true; // false: a joining text such as the "…" of a range
    };
    QList<Piece> keys;
    QString action;
};

struct ShortcutsGroup {
    QString title;
    QList<ShortcutsRow> rows;
};

// The painted grid of groups: headers across both columns, key caps aligned on the trailing edge
// of the first column, what they do in the second.
class ShortcutsList : public QWidget {
  public:
    explicit ShortcutsList(QWidget* parent = nullptr);

    // The groups in display order, made from the registry's commands and their chords.
    static const QList<ShortcutsGroup>& groups();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where a row's key caps and a group's header are drawn, for tests.
    QRectF keysRect(int group, int row) const;
    QRectF headerRect(int group) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Placed {
        QRectF keys;
        QRectF action;
    };
    QList<QRectF> headers_;
    QList<QList<Placed>> rows_;
    QSize content_;
};

// The "Keyboard Shortcuts" window: a read-only list of every shortcut, scrolling vertically.
class ShortcutsView : public QScrollArea {
  public:
    explicit ShortcutsView(QWidget* parent = nullptr);

    ShortcutsList* list() const;
    QSize sizeHint() const override;

    // Shows the one shortcuts window, making it first when there is none, and brings it forward.
    static ShortcutsView* showWindow();

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvask
