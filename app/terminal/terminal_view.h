#pragma once

#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_keys.h"
#include "app/terminal/terminal_painter.h"
#include "app/terminal/terminal_view_colors.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QMimeData;

namespace corvask {

class TerminalFindBar;
class TerminalOutputAnnouncer;

// A terminal on screen: draws a TerminalEmulator's scroll-back and screen, sends keys, mouse and input
// method text to its program, selects and copies text, pastes, and finds text in the scroll-back.
//
// The view never owns its emulator: it is handed one, shows it while attached, and keeps only its own
// state (selection, scroll position, find). While shown it sizes the emulator to its grid. The emulator
// may be destroyed first; the view then shows an empty terminal.
class TerminalView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    // The find actions, numbered as the menu commands number them.
    enum FindAction { showFindBar = 1, findNext = 2, findPrevious = 3 };

    explicit TerminalView(QWidget* parent = nullptr);
    explicit TerminalView(TerminalEmulator* emulator, QWidget* parent = nullptr);
    ~TerminalView() override;

    // The terminal shown, or null. Setting another one (or null) detaches from the one shown.
    TerminalEmulator* emulator() const { return m_emulator; }
    void setEmulator(TerminalEmulator* emulator);

    // --- look ---
    // `size`: the pixel size shown when it is not the font's own (a fractional one).
    void setTerminalFont(const QFont& font, qreal size = 0);
    QFont terminalFont() const { return m_painter.requestedFont(); }
    qreal terminalFontSize() const { return m_painter.fontSize(); }
    // Applies the colours; false (and nothing redrawn) when they equal the ones in use.
    bool applyColors(const TerminalViewColors& colors);
    const TerminalViewColors& colors() const { return m_painter.colors(); }
    void setMinimumContrast(double ratio);
    QSizeF cellSize() const;

    // --- hooks of the layers above ---
    // Keys the program's own shortcuts claim are left to them; every other key goes to the terminal.
    void setClaimedKeys(std::function<bool(QKeyCombination)> claims) { m_claimedKeys = std::move(claims); }
    // Text to paste for clipboard contents (such as copied files as quoted paths); empty: the plain text.
    void setPasteConverter(std::function<QString(const QMimeData&)> converter) {
        m_pasteConverter = std::move(converter);
    }
    bool hasMarkedText() const { return !m_preedit.isEmpty(); }
    QString markedText() const { return m_preedit; }

    // --- commands ---
    void copy();
    void paste();
    virtual void pasteText(const QString& text);
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    void performFindAction(int action);
    std::optional<TerminalPosition> currentFindMatch() const { return m_currentMatch; }
    // Erases screen and scroll-back as if the program had asked to.
    void clearBuffer();
    void scrollToBottom();
    int scrolledBack() const; // lines above the bottom of the scroll-back

  Q_SIGNALS:
    void compositionStarted();                      // an input method began composing (marked text appeared)
    void compositionCommitted(const QString& text); // composed text that an input method committed
    void focused();                                 // the mouse was pressed in the view

  protected:
    // Where typed keys and text go to the terminal, for views that watch what is typed.
    virtual void sendKeyPress(const TerminalKeys::Press& press);
    virtual void sendText(const QString& text);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

  private:
    enum class Unit { character, word, line };

    void forgetTerminalState();
    void emulatorDestroyed();
    void outputArrived();
    void screenChanged();
    void followDroppedLines();
    bool followDevicePixelRatio(); // true when the cells changed size
    void updateGrid();
    void sendSize();
    void updateScrollBar();
    int topLine() const;
    TerminalPosition positionAt(QPointF point) const;
    QRectF cellRect(TerminalPosition position, int width = 1) const;
    bool reportsMouse(const QMouseEvent* event) const;
    void moveReportedMouse(QPointF point, TerminalModifiers modifiers);
    void sendMouse(const QMouseEvent* event, bool pressed, bool moved);
    void extendSelection(TerminalPosition to);
    std::pair<TerminalPosition, TerminalPosition> selectionRange() const;
    void copyTo(int mode);
    void copyShown(int firstRow, int lastRow);
    void copyShown(const TerminalEmulator::ScreenCopy& copy, int firstRow, int lastRow);
    size_t startShown(int rows, int columns, int firstRow, int lastRow);
    void overlaysOf(int line, const std::optional<std::vector<int>>& matches,
                    const std::pair<TerminalPosition, TerminalPosition>& selection,
                    std::vector<TerminalPainter::Overlay>& overlays) const;
    void paintCursor(QPainter& painter);
    void find(bool backward);
    void layoutFindBar();

    QPointer<TerminalEmulator> m_emulator;
    TerminalPainter m_painter;
    int m_gridRows = 1; // the cells the view has room for
    int m_gridColumns = 1;
    TerminalFindBar* m_findBar = nullptr;
    QString m_findText;
    std::optional<TerminalPosition> m_currentMatch;

    std::function<bool(QKeyCombination)> m_claimedKeys;
    std::function<QString(const QMimeData&)> m_pasteConverter;

    TerminalEmulator::Damage m_pendingDamage; // since the last frame
    long long m_droppedSeen = 0;              // the terminal's dropped lines that positions here allow for
    std::optional<TerminalPosition> m_anchor; // where the selection started
    TerminalPosition m_extent;                // where it ends now
    Unit m_unit = Unit::character;
    bool m_selecting = false;
    QElapsedTimer m_lastDoubleClick;
    QPoint m_doubleClickPoint;

    QString m_preedit;
    bool m_colorsApplied = false;
    TerminalPosition m_paintedCursor;
    bool m_followOutput = true;   // the view sits at the bottom and stays there as output arrives
    bool m_movedByOutput = false; // the scroll position follows lines the output dropped: no paint yet
    bool m_cursorOn = true;
    QTimer m_blink;
    QTimer m_repaint; // coalesces output into frames
    QTimer m_sizing;  // holds the grid's size back from the terminal until the layout has settled
    TerminalOutputAnnouncer* m_announcer = nullptr;
    std::vector<TerminalCell> m_rowCells;

    // What one paint shows, copied from the terminal at once.
    struct Shown {
        int rows = 0;
        int columns = 0;
        int firstRow = 0;
        std::vector<std::vector<TerminalCell>> cells;
        std::vector<std::vector<TerminalPainter::Overlay>> overlays;
        TerminalPosition cursor;
        TerminalCell cursorCell;
        bool cursorVisible = true;
        TerminalEmulator::CursorShape cursorShape = TerminalEmulator::CursorShape::block;
    };
    Shown m_shown;
};

} // namespace corvask
