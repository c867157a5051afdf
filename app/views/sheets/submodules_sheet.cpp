/*
 * Lists a worktree's submodules and runs one update over all of them. The constructor builds the
 * widgets once, leaves only the title, spinner and Done button showing, and starts loadList();
 * showList() then swaps the spinner for the rows or for the empty text. The update button goes
 * through updateAll(), which updates, lists again and hands the result to the same showList().
 * Both coroutines are static and hold the sheet by QPointer, so they can outlast it and touch it
 * only after checking that it is still there.
 */
#include "app/views/sheets/submodules_sheet.h"

#include "app/model/git_pool.h"
#include "app/model/history_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/ui/hairline.h"
#include "app/ui/spinner.h"
#include "app/ui/symbols.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/done_button.h"
#include "kit/git/repository.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace corvask {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// state added later. The last return answers for a value outside the enum.
Color stateColor(Submodule::State state) {
    switch (state) {
    case Submodule::State::current:
        return Color::inkTertiary;
    case Submodule::State::uninitialized:
    case Submodule::State::moved:
        return Color::warning;
    case Submodule::State::conflicted:
        return Color::negative;
    }
    return Color::inkTertiary;
}

// The row's symbol, painted in the appearance it is drawn in.
class BoxMark : public QWidget {
  public:
    BoxMark() { setFixedSize(14, 14); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(&painter, rect(), QStringLiteral("shippingbox"),
                       Tokens::color(Color::inkTertiary, this));
    }
};

// The row is made without a parent; adding it to the layout in showList() gives it one.
QWidget* makeRow(const Submodule& submodule) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 7, 0, 7);
    line->setSpacing(10);
    line->addWidget(new BoxMark);
    line->addWidget(new TokenLabel(submodule.path, Color::ink, Font::codeSmall()));
    // A 40-digit hash is cut to its first seven characters, and a shorter or empty commit stays as
    // it is.
    line->addWidget(new TokenLabel(submodule.commit.left(7), Color::inkTertiary, Font::codeSmall()));
    line->addStretch(1);
    auto* state = new TokenLabel(SubmodulesSheet::stateText(submodule.state), stateColor(submodule.state),
                                 Font::style(TextStyle::caption));
    // stateTexts() finds this label by its name. The path and commit labels are of the same class,
    // so without the name they could not be told apart.
    state->setObjectName(QStringLiteral("state"));
    line->addWidget(state);
    return row;
}

} // namespace

// The model is kept by reference and used again on a later click, so it must outlive the sheet.
// Members are initialised in the order of their declaration: m_list has to stay declared above
// m_rows, whose layout is installed on it.
SubmodulesSheet::SubmodulesSheet(RepositoryState& model, SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_model(model), m_loading(new Spinner(14)),
      m_empty(new TokenLabel(tr("This repository has no submodules."), Color::inkTertiary,
                             Font::style(TextStyle::callout))),
      m_list(new QWidget), m_rows(new QVBoxLayout(m_list)), m_updateRow(new QWidget),
      m_update(new QPushButton(tr("Update All"))), m_done(new DoneButton(std::move(dismiss))) {
    setObjectName(QStringLiteral("submodulesSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QFont titleFont = Font::style(TextStyle::title3);
    titleFont.setWeight(QFont::DemiBold);
    auto* title = new TokenLabel(tr("Submodules"), Color::ink, titleFont);
    title->setObjectName(QStringLiteral("sheetTitle"));
    column->addWidget(title);
    column->addWidget(m_loading, 0, Qt::AlignLeft);
    column->addWidget(m_empty);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addWidget(m_list);
    auto* updateLine = new QHBoxLayout(m_updateRow);
    updateLine->setContentsMargins(0, 0, 0, 0);
    auto* explanation = new TokenLabel(tr("Update All checks each one out at the commit this repository "
                                          "records, cloning any not there yet."),
                                       Color::inkTertiary, Font::style(TextStyle::caption));
    explanation->setWordWrap(true);
    updateLine->addWidget(explanation, 1);
    // A push button in a dialog is an auto-default one, which Return can press; the update should
    // start from a deliberate click.
    m_update->setAutoDefault(false);
    updateLine->addWidget(m_update);
    column->addWidget(m_updateRow);
    column->addWidget(m_done);
    m_empty->hide();
    m_list->hide();
    m_updateRow->hide();
    connect(m_update, &QPushButton::clicked, this, [this] {
        if (m_working) return;
        setWorking(true);
        // QCoro starts the coroutine at once and lets it run on after this local task is gone.
        QCoro::Task<> updating = updateAll(QPointer(this), &m_model);
    });
    QCoro::Task<> loading = loadList(QPointer(this), &m_model);
}

QString SubmodulesSheet::stateText(Submodule::State state) {
    switch (state) {
    case Submodule::State::current:
        return tr("Up to date");
    case Submodule::State::uninitialized:
        return tr("Not checked out");
    case Submodule::State::moved:
        return tr("At a different commit from the recorded one");
    case Submodule::State::conflicted:
        return tr("Conflicted");
    }
    return {};
}

QStringList SubmodulesSheet::stateTexts() const {
    QStringList texts;
    // The search goes down through the rows. Children are found in the order they were added to
    // m_list, which is the order of the submodules.
    for (const TokenLabel* label : m_list->findChildren<TokenLabel*>(QStringLiteral("state")))
        texts << label->text();
    return texts;
}

// The selected path is read here, while the capture is built, so the work handed over carries its
// own Repository and does not look at the model.
QCoro::Task<QList<Submodule>> SubmodulesSheet::list(RepositoryState* model) {
    auto reading = onGitPool(orEmpty([repository = Repository(WorktreeState::of(*model).selectedPath())] {
        return repository.submodules();
    }));
    co_return co_await reading;
}

QCoro::Task<> SubmodulesSheet::loadList(QPointer<SubmodulesSheet> sheet, RepositoryState* model) {
    QList<Submodule> submodules = co_await list(model);
    if (sheet) sheet->showList(std::move(submodules));
}

QCoro::Task<> SubmodulesSheet::updateAll(QPointer<SubmodulesSheet> sheet, RepositoryState* model) {
    // The outcome of the update is not looked at; the listing read after it shows the state in
    // which each submodule ended. The listing therefore has to come second.
    co_await HistoryOperations::of(*model).updateSubmodules();
    QList<Submodule> submodules = co_await list(model);
    if (!sheet) co_return;
    // The new rows go in before the button is enabled again, so another update starts from a
    // current list.
    sheet->showList(std::move(submodules));
    sheet->setWorking(false);
}

void SubmodulesSheet::setWorking(bool working) {
    m_working = working;
    m_update->setEnabled(!working);
}

void SubmodulesSheet::showList(QList<Submodule> submodules) {
    m_submodules = std::move(submodules);
    // takeAt() hands over the layout item and leaves its widget alone, so both are deleted. The
    // loop ends when the layout is empty and takeAt() returns null.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Submodule& submodule : std::as_const(*m_submodules)) {
        m_rows->addWidget(makeRow(submodule));
        // A hairline follows the last row too, so three submodules make six layout items.
        m_rows->addWidget(new Hairline);
    }
    m_loading->hide();
    const bool none = m_submodules->isEmpty();
    m_empty->setVisible(none);
    m_list->setVisible(!none);
    m_updateRow->setVisible(!none);
}

} // namespace corvask
