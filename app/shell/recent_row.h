#pragma once

#include <QAbstractButton>

namespace corvask {

// One recent repository in the welcome window: the folder's name over its parent folder (home as
// "~", shortened in the middle), the whole row one button, pressed by a click, Return or Space. Its
// menu offers "Remove from Recent".
class RecentRow : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int rowHeight = 44;

    explicit RecentRow(const QString& url, QWidget* parent = nullptr);

    QString url() const { return m_url; }
    QString name() const;
    // The parent folder as shown, before eliding.
    QString location() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  Q_SIGNALS:
    void removeRequested(const QString& url);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString m_url;
    bool m_hovering = false;
};

} // namespace corvask
