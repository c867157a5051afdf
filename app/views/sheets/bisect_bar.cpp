/*
 * Shows the state of a running bisect and sends the user's answers to the history operations. A
 * change in the history state leads to follow, which copies the status and switches between the
 * testing and the found set of labels and buttons. A verdict or stop goes through press into a
 * coroutine that disables the buttons until the operation ends. The bar does not alter its status
 * itself after a press, but waits for the state to report the change.
 */
#include "app/views/sheets/bisect_bar.h"

#include "app/model/history_model.h"
#include "app/model/history_operations.h"
#include "app/model/history_state.h"
#include "app/model/window_presentation.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/token_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace corvask {

namespace {

constexpr int barHeight = 36;

class ScopeMark : public QWidget {
  public:
    ScopeMark() { setFixedSize(14, 14); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(&painter, rect(), QStringLiteral("scope"), Tokens::color(Color::warning, this));
    }
};

QPushButton* barButton(const QString& title, const QString& tip) {
    auto* button = new QPushButton(title);
    button->setObjectName(title);
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

} // namespace

BisectBar::BisectBar(RepositoryState& model, QWidget* parent)
    : QWidget(parent), m_model(model),
      m_headline(new TokenLabel({}, Color::ink, Font::style(TextStyle::callout))),
      m_testing(new TokenLabel({}, Color::inkSecondary, Font::codeSmall())),
      m_steps(new TokenLabel({}, Color::inkTertiary, Font::style(TextStyle::callout))) {
    setObjectName(QStringLiteral("bisectBar"));
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    // The one pixel at the bottom keeps the contents clear of the hairline that paintEvent draws
    // there.
    row->setContentsMargins(14, 0, 14, 1);
    row->setSpacing(10);
    row->addWidget(new ScopeMark);
    // Rich text only for the found line's two fonts; its parts are hashes and fixed words.
    m_headline->setTextFormat(Qt::RichText);
    row->addWidget(m_headline);
    row->addWidget(m_testing);
    row->addWidget(m_steps);
    row->addStretch(1);

    // Makes the click handler for one answer. The verdict is captured by value because the handler
    // outlives this constructor, and the model is asked only at the click.
    const auto verdict = [this](BisectVerdict verdict) {
        return [this, verdict] { press(HistoryOperations::of(m_model).markBisect(verdict)); };
    };
    QPushButton* good = barButton(tr("Good"), tr("This commit does not have the problem"));
    connect(good, &QPushButton::clicked, this, verdict(BisectVerdict::good));
    QPushButton* bad = barButton(tr("Bad"), tr("This commit has the problem"));
    connect(bad, &QPushButton::clicked, this, verdict(BisectVerdict::bad));
    QPushButton* skip = barButton(tr("Skip"), tr("This commit cannot be tested; try a nearby one"));
    connect(skip, &QPushButton::clicked, this, verdict(BisectVerdict::skip));
    QPushButton* stop = barButton(tr("Stop Bisect"), tr("End the bisect and go back to where it started"));
    connect(stop, &QPushButton::clicked, this,
            [this] { press(HistoryOperations::of(m_model).stopBisect()); });
    m_testingButtons = {good, bad, skip, stop};

    QPushButton* show = barButton(tr("Show"), {});
    show->setObjectName(QStringLiteral("Show"));
    connect(show, &QPushButton::clicked, this, [this] {
        // The status can have changed since the button was shown, and firstBad may be read only
        // while found() holds.
        if (!found()) return;
        WindowPresentation::of(m_model)->showHistory();
        QCoro::Task<> showing = showFirstBad(&m_model, *m_status->firstBad);
    });
    QPushButton* stopFound = barButton(tr("Stop Bisect"), {});
    // Both sets have a button titled "Stop Bisect", so this one needs an object name of its own to
    // be told apart.
    stopFound->setObjectName(QStringLiteral("Stop Bisect (found)"));
    stopFound->setDefault(true);
    connect(stopFound, &QPushButton::clicked, this,
            [this] { press(HistoryOperations::of(m_model).stopBisect()); });
    m_foundButtons = {show, stopFound};
    for (QPushButton* button : m_testingButtons + m_foundButtons)
        row->addWidget(button);

    connect(&HistoryState::of(m_model), &HistoryState::bisectChanged, this, &BisectBar::follow);
    // Takes up a bisect that was already running before the bar was made, without waiting for a
    // signal.
    follow();
}

QString BisectBar::steps(int stepsLeft) {
    // Zero and one both read as one step, while 5 gives "about 5 steps left".
    return stepsLeft > 1 ? tr("about %1 steps left").arg(stepsLeft) : tr("about 1 step left");
}

QString BisectBar::headline() const {
    return m_headline->text();
}

QString BisectBar::testingText() const {
    // Asks for the label's own hidden flag, not isVisible, which would also be false whenever the
    // bar or its window is not on screen.
    return m_testing->isHidden() ? QString() : m_testing->text();
}

QString BisectBar::stepsText() const {
    return m_steps->isHidden() ? QString() : m_steps->text();
}

QPushButton* BisectBar::button(const QString& title) const {
    // Searches only the set for the current state, so "Stop Bisect" gives the button now in use,
    // and a title from the other set gives null.
    for (QPushButton* each : found() ? m_foundButtons : m_testingButtons)
        if (each->text() == title) return each;
    return nullptr;
}

void BisectBar::follow() {
    // The status is replaced before anything else because found() reads it; with no bisect the bar
    // hides and the labels keep their old texts.
    m_status = HistoryState::of(m_model).bisect();
    setVisible(m_status.has_value());
    if (!m_status) return;
    const bool isFound = found();
    if (isFound) {
        m_headline->setText(
            QStringLiteral("<b>%1</b><span style=\"font-family:'%2'; font-size:%3px\">%4</span>")
                .arg(tr("First bad commit: ").toHtmlEscaped(), Font::codeSmall().family())
                .arg(Font::codeSmall().pixelSize())
                .arg(m_status->firstBad->left(7).toHtmlEscaped()));
    } else {
        m_headline->setText(QStringLiteral("<b>%1</b>").arg(tr("Bisecting")));
        if (m_status->testing) m_testing->setText(tr("testing ") + m_status->testing->left(7));
        m_steps->setText(steps(m_status->stepsLeft()));
    }
    // With no commit under test the label may still hold an earlier hash, so it is hidden rather
    // than cleared.
    m_testing->setVisible(!isFound && m_status->testing.has_value());
    m_steps->setVisible(!isFound);
    for (QPushButton* each : std::as_const(m_testingButtons))
        each->setVisible(!isFound);
    for (QPushButton* each : std::as_const(m_foundButtons))
        each->setVisible(isFound);
}

void BisectBar::press(QCoro::Task<> operation) {
    // The local task object goes at the end of this call, but the coroutine runs on by itself,
    // which is why it gets a guarded pointer to the bar.
    QCoro::Task<> running = run(QPointer(this), std::move(operation));
}

QCoro::Task<> BisectBar::run(QPointer<BisectBar> bar, QCoro::Task<> operation) {
    // One answer at a time: a second press would mark the next commit, which nobody has tested.
    if (bar) bar->setBusy(true);
    // The bar can be destroyed during this wait, so the function is static and tests the pointer
    // again afterwards. The operation is a by-value parameter and so lives in the coroutine's
    // frame until it ends.
    co_await operation;
    if (bar) bar->setBusy(false);
}

void BisectBar::setBusy(bool busy) {
    m_busy = busy;
    // Both sets are switched, because the operation may find the bad commit and swap the sets
    // while it still runs.
    for (QPushButton* each : m_testingButtons + m_foundButtons)
        each->setEnabled(!busy);
}

// The hash is taken by value, since the bar's status may be replaced while this waits.
QCoro::Task<> BisectBar::showFirstBad(RepositoryState* model, QString hash) {
    co_await HistoryModel::of(*model)->showCommit(std::move(hash));
}

void BisectBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::warningFill, this));
    painter.fillRect(QRect(0, height() - 1, width(), 1), Tokens::color(Color::hairline, this));
}

} // namespace corvask
