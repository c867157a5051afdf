#pragma once

#include "app/switcher/switcher_row.h"
#include "app/switcher/switcher_session.h"

#include <QDateTime>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace corvask {

class Backdrop;
class CaptionLabel;
class SwitcherFooter;
class SwitcherKeys;
class SwitcherList;

// The switcher's card: a search field over the grouped rows of sessions and repositories (or a
// line saying why there are none) and a footer of key hints. Made anew for every showing, so each
// starts with an empty query and the first row current.
class SwitcherView : public QWidget {
    Q_OBJECT

  public:
    using Target = SwitcherRow::Target;

    static constexpr int cardWidth = 680;
    static constexpr int margin = 40; // room for the card's shadow in a see-through window
    static constexpr int searchHeight = 56;
    static constexpr int emptyHeight = 88;

    struct Actions {
        std::function<void()> close;
        std::function<void(const Target&)> choose;
        std::function<void(const Target&)> startSession;
    };

    // `margin` is 0 where the window cannot be see-through and takes the card's own size.
    SwitcherView(QList<SwitcherSession> sessions, QList<QUrl> recents, std::optional<QString> hotKey,
                 Actions actions, SwitcherKeys& keys, int margin = SwitcherView::margin,
                 QWidget* parent = nullptr);

    // The rows for a query, grouped in section order: session rows (the waiting ones first), then
    // the recent folders that are not the root of a listed session.
    static QList<SwitcherRow> rows(const QList<SwitcherSession>& sessions, const QList<QUrl>& recents,
                                   const QString& query, const QDateTime& now);
    // "just now", then whole minutes, hours or days: "5m", "3h", "2d".
    static QString age(const QDateTime& since, const QDateTime& now);
    // The folder's path with the home folder inside it written as "~".
    static QString homeAbbreviated(const QString& path, const QString& home);

    const QList<SwitcherRow>& rows() const { return m_rows; }
    QString query() const;
    const std::optional<Target>& selected() const { return m_selected; }
    void setSelected(const std::optional<Target>& selected);
    // The selected row while it is listed, else the first row; none without rows.
    std::optional<Target> current() const;
    // One row up or down, stopping at either end.
    void moveSelection(int step);
    // The new-session chord: a session beside the current row.
    void commandReturn();

    QLineEdit* field() const { return m_field; }
    SwitcherList* list() const { return m_list; }
    SwitcherFooter* footer() const { return m_footer; }
    QWidget* card() const { return m_card; }
    // The two lines of the empty state; empty while there are rows.
    QStringList emptyTexts() const;
    // The card's height for the rows shown now.
    int cardHeight() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();
    void selectionChanged();

    QList<SwitcherSession> m_sessions;
    QList<QUrl> m_recents;
    Actions m_actions;
    SwitcherKeys& m_keys;
    int m_margin;
    QList<SwitcherRow> m_rows;
    std::optional<Target> m_selected;

    QWidget* m_card;
    Backdrop* m_backdrop;
    QLineEdit* m_field;
    SwitcherList* m_list;
    QWidget* m_empty;
    CaptionLabel* m_emptyTitle;
    CaptionLabel* m_emptyHint;
    SwitcherFooter* m_footer;
};

} // namespace corvask
