#pragma once

#include "app/model/repository_pointer.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QMenu;

namespace corvask {

class OperationBanner;
class ReadingProgress;
class RepositoryState;
class RoundView;
class Spinner;
class TextButton;
class TokenLabel;
struct Round;
enum class DiffScope;

// The bar over the review diff: what the diff compares and since which round, the pills for hidden
// whitespace and an arrived round, the banner of an operation in progress, the loading spinner and
// the reading progress. It also asks before the rounds are cleared, whoever asked for that. Every
// piece follows the model; every control calls one model operation.
class ReviewHeader : public QWidget {
    Q_OBJECT

  public:
    // The height of its line; a banner that does not fit beside the menus gets a line of its own below.
    static constexpr int barHeight = 36;

    explicit ReviewHeader(RepositoryState* model, QWidget* parent = nullptr);

    static QString compareLabel(DiffScope scope, const std::optional<QString>& base);
    static QString roundLabel(const RoundView& view);
    // "Since R2 · Agent finished, 14:05".
    static QString roundTitle(const Round& round);
    static QString clearTitle(qsizetype rounds);

    // The two menus as they read now; the caller owns them.
    QMenu* compareMenu(QWidget* parent);
    QMenu* roundsMenu(QWidget* parent);

    TextButton* compareButton() const { return m_compare; }
    TextButton* roundsButton() const { return m_roundsLabel; }
    TextButton* whitespacePill() const { return m_whitespace; }
    TextButton* arrivalPill() const { return m_arrival; }
    OperationBanner* banner() const { return m_banner; }
    Spinner* spinner() const { return m_spinner; }
    ReadingProgress* progress() const { return m_progress; }
    // The open clear-rounds confirmation, if any.
    QMessageBox* confirmation() const { return m_confirmation; }
    // The banner shows on a line of its own under the menus.
    bool bannerHasOwnLine() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void follow();
    // The banner goes beside the menus when it fits there, else on a line below; the progress shows
    // only while there are changes and it fits beside everything else.
    void arrange();
    void placeBanner(bool inLine);
    void confirmClear();

    RepositoryPointer m_model;
    QHBoxLayout* m_row = nullptr;
    TextButton* m_compare = nullptr;
    TokenLabel* m_dot = nullptr;
    TextButton* m_roundsLabel = nullptr;
    TextButton* m_whitespace = nullptr;
    TextButton* m_arrival = nullptr;
    OperationBanner* m_banner = nullptr;
    QWidget* m_spinnerBox = nullptr;
    Spinner* m_spinner = nullptr;
    ReadingProgress* m_progress = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace corvask
