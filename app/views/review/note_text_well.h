#pragma once

#include "app/ui/tokens.h"

#include <QWidget>

class QKeyEvent;
class QTextEdit;

namespace corvask {

// A plain multi-line text field on a rounded well of a colour token, growing with its text between
// a least and a greatest height and scrolling beyond that. Rich text pasted into it arrives as text.
class NoteTextWell : public QWidget {
    Q_OBJECT

  public:
    struct Look {
        Color fill;
        qreal radius;
        QMargins padding;
        int minimumHeight;
        int maximumHeight;
        bool penRule; // the amber rule along the leading edge
    };

    explicit NoteTextWell(const Look& look, QWidget* parent = nullptr);

    QTextEdit* editor() const { return m_editor; }
    QString text() const;
    // Replaces the text only when it differs, leaving the cursor at the end.
    void setText(const QString& text);

    // The save chord of the table, or Ctrl+Shift+Return as every Command chord becomes here;
    // keypad Enter counts as Return.
    static bool isSaveChord(const QKeyEvent& event);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    void textChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int fittingHeight() const;
    void applyColors();

    Look m_look;
    QTextEdit* m_editor;
    QWidget* m_rule = nullptr;
    int m_lastHeight = -1;
};

} // namespace corvask
