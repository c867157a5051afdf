/*
 * Gives sheets a frame whose whole content is thrown away and built anew on each render. A
 * subclass fills the stack in build, using the add helpers for titles, texts, facts, choices and
 * buttons. Agent and session changes call render through followAgents, so whatever must survive
 * belongs in the subclass's members and not in widgets. facts and action look only at the content
 * of the latest render.
 */
#include "app/views/sheets/operation_sheet.h"

#include "app/model/repository_events.h"
#include "app/model/repository_state.h"
#include "app/ui/dialog_window.h"
#include "app/ui/font.h"
#include "app/ui/spinner.h"
#include "app/ui/token_label.h"
#include "app/ui/wrapping_radio_button.h"
#include "app/views/sheets/agent_at_work.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/sheet_buttons.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace corvask {

// Makes only the empty frame. build is virtual and would not reach the subclass from here, so
// render has to be called once the object is complete.
OperationSheet::OperationSheet(SheetDismiss dismiss, QWidget* parent, int spacing)
    : QWidget(parent), m_dismiss(std::move(dismiss)), m_outer(new QVBoxLayout(this)), m_spacing(spacing) {
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
}

// The model must not be null, as it is dereferenced at once. The watcher is a child of the sheet
// and goes with it.
void OperationSheet::followAgents(RepositoryState* model) {
    // Sessions coming and going, and an agent going busy, waiting or idle.
    connect(new AgentAtWork(*model, this), &AgentAtWork::changed, this, &OperationSheet::render);
    connect(&RepositoryEvents::shared(), &RepositoryEvents::sessionsChanged, this,
            [this, model](RepositoryState* changed) {
                // The events are shared by all repositories, so those of another model are
                // ignored.
                if (changed == model) render();
            });
}

void OperationSheet::render() {
    // The old content may be the sender of what asked for this render, so it goes later.
    if (m_content) {
        m_content->hide();
        m_outer->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(m_spacing);
    // The old row is about to be deleted, and build need not add a new one; action then finds null
    // instead of a stale pointer.
    m_buttons = nullptr;
    build(stack);
    m_outer->addWidget(m_content);
    DialogWindow::followHeading(*m_content);
    // The layout would show it only on a queued call, leaving a pass where the sheet is empty.
    if (isVisible()) m_content->show();
}

void OperationSheet::dismiss() const {
    if (m_dismiss) m_dismiss();
}

QList<Fact*> OperationSheet::facts() const {
    if (!m_content) return {};
    return m_content->findChildren<Fact*>();
}

// Matches the exact button text and gives null when no row or no such button exists.
QPushButton* OperationSheet::action(const QString& title) const {
    if (!m_buttons) return nullptr;
    for (QPushButton* button : m_buttons->actions())
        if (button->text() == title) return button;
    return nullptr;
}

TokenLabel* OperationSheet::addTitle(QVBoxLayout* stack, const QString& text) {
    QFont font = Font::style(TextStyle::title3);
    font.setWeight(QFont::DemiBold);
    auto* title = new TokenLabel(text, Color::ink, font);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setWordWrap(true);
    stack->addWidget(title);
    return title;
}

TokenLabel* OperationSheet::addText(QVBoxLayout* stack, const QString& text) {
    auto* label = new TokenLabel(text, Color::inkSecondary, Font::style(TextStyle::callout));
    label->setWordWrap(true);
    stack->addWidget(label);
    return label;
}

Fact* OperationSheet::addFact(QVBoxLayout* stack, const QString& symbol, const QString& text, bool warning) {
    auto* fact = new Fact(symbol, text, warning);
    stack->addWidget(fact);
    return fact;
}

void OperationSheet::addFacts(QVBoxLayout* stack, const QList<FactLine>& lines) {
    for (const FactLine& line : lines)
        addFact(stack, line.symbol, line.text, line.warning);
}

void OperationSheet::addSpinner(QVBoxLayout* stack) {
    stack->addWidget(new Spinner(16), 0, Qt::AlignLeft);
}

SheetButtons* OperationSheet::addButtons(QVBoxLayout* stack) {
    // Kept in m_buttons so that action can find its buttons; a second call in one build would
    // replace the first row there.
    m_buttons = new SheetButtons(m_dismiss);
    stack->addWidget(m_buttons);
    return m_buttons;
}

void OperationSheet::addChoices(QVBoxLayout* stack, const QStringList& titles, int checked,
                                const std::function<void(int)>& pick) {
    // The group belongs to the stack, so it goes with the content at the next render.
    auto* group = new QButtonGroup(stack);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    for (int i = 0; i < titles.size(); ++i) {
        auto* radio = new WrappingRadioButton(literalTitle(titles[i]));
        // Checked before the signal is connected, so building the list does not call pick. An
        // index outside the list leaves every choice unchecked.
        radio->setChecked(i == checked);
        group->addButton(radio);
        column->addWidget(radio);
        // A change toggles two buttons, the old one off and the new one on; only the one going on
        // reports. pick is copied because the button outlives this call.
        connect(radio, &QRadioButton::toggled, this, [pick, i](bool on) {
            if (on) pick(i);
        });
    }
    stack->addLayout(column);
}

// Places the two actions so that the default is added last: running the command when quiet is set,
// asking the agent otherwise. Both are disabled while working, and the tip goes to the asking
// button in either order.
void OperationSheet::addRunAndAsk(SheetButtons* row, const QString& run, const QString& ask,
                                  const QString& askTip, bool quiet, bool working,
                                  const std::function<void()>& onRun, const std::function<void()>& onAsk) {
    auto add = [&](const QString& title, const std::function<void()>& pressed) {
        QPushButton* button = row->addAction(title);
        button->setEnabled(!working);
        connect(button, &QPushButton::clicked, this, pressed);
        return button;
    };
    QPushButton* asking = nullptr;
    if (quiet) {
        asking = add(ask, onAsk);
        row->setDefaultAction(add(run, onRun));
    } else {
        add(run, onRun);
        asking = add(ask, onAsk);
        row->setDefaultAction(asking);
    }
    asking->setToolTip(askTip);
}

} // namespace corvask
