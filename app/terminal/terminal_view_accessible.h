#pragma once

#include "app/terminal/terminal_line.h"

#include <QAccessibleWidget>

namespace corvask {

class TerminalView;

// A terminal on the accessibility bus: a text object holding the rows in view, soft-wrapped rows
// joined and blanks at the ends of rows left out, with the program's cursor as the text cursor.
class TerminalViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit TerminalViewAccessible(TerminalView* view);

    // Made for every terminal view; installed once.
    static void install();
    // The view's text as assistive technology reads it.
    static QString visibleText(TerminalView* view);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override;
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

  private:
    // The rows in view as one text.
    struct Screen {
        QString text;
        int top = 0;             // the line of the first row
        std::vector<int> starts; // where each row's text starts in `text`
        std::vector<TerminalLineText> rows;
        int cursor = -1;
    };
    Screen screen() const;
    TerminalView* view() const;
};

} // namespace corvask
