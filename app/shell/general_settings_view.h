#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace corvask {

// The General tab: editor, diff layout, large-file threshold, notifications, review behaviour and
// the text added to every request. Each control shows its preference, stores a change at once and
// follows a change made anywhere else.
class GeneralSettingsView : public QWidget {
    Q_OBJECT

  public:
    explicit GeneralSettingsView(QWidget* parent = nullptr);

    // As tall as the wrapped texts need at the fixed width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int width = 520;
    static constexpr int collapseMinimum = 200;
    static constexpr int collapseMaximum = 20000;
    static constexpr int collapseStep = 100;

  private:
    void fitAddendum();

    QPlainTextEdit* m_addendum;
};

} // namespace corvask
