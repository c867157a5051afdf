/*
 * Shows the state of the terminal command's link and lets the user install or remove it with one
 * button. Work on the file system goes to a pool through coroutines, and their results come back
 * into the fields for status and failure, from which the present step sets the button and caption.
 * A counter sorts out overlapping reads. The button is also the lock: the present step can only
 * turn it off, and the coroutines for the first lookup and for a press turn it on again once their
 * last read is over.
 */
#include "app/shell/command_line_tool_row.h"

#include "app/model/git_pool.h"
#include "app/model/login_environment.h"
#include "app/ui/caption_label.h"
#include "app/ui/captioned_row.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace corvask {

// Leaves the tool empty, so the present call inside build turns the button off; the coroutine
// started last fills the tool in later.
CommandLineToolRow::CommandLineToolRow(QWidget* parent)
    : QWidget(parent), m_button(new QPushButton(this)), m_caption(new CaptionLabel({}, this)) {
    build();
    findThisProgramsTool();
}

CommandLineToolRow::CommandLineToolRow(CommandLineTool tool, QWidget* parent)
    : QWidget(parent), m_tool(std::move(tool)), m_button(new QPushButton(this)),
      m_caption(new CaptionLabel({}, this)) {
    build();
}

QCoro::Task<> CommandLineToolRow::findThisProgramsTool() {
    auto capture = LoginEnvironment::ready(this);
    const Environment login = co_await capture;
    m_tool = CommandLineTool::forThisProgram(login);
    // The button comes on with the status, never with a guess at it.
    QCoro::Task<> reading = refresh();
    co_await reading;
    m_button->setEnabled(true);
}

void CommandLineToolRow::build() {
    m_button->setObjectName(QStringLiteral("commandLineToolButton"));
    m_caption->setObjectName(QStringLiteral("commandLineToolCaption"));
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(m_button, &QPushButton::clicked, this, &CommandLineToolRow::perform);

    // The button keeps its row's height when there is none to show.
    auto* buttonRow = new QWidget(this);
    auto* buttonLayout = new QHBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->addWidget(m_button);
    buttonLayout->addStretch();
    buttonRow->setMinimumHeight(m_button->sizeHint().height());

    layOutCaptionedRow(this, tr("Command line tool"), buttonRow, m_caption);
    present();
}

QString CommandLineToolRow::caption() const {
    // The last failure hides the status text until a later action succeeds.
    if (m_failure) return *m_failure;
    if (!m_tool) return {};
    const QString link = m_tool->link();
    switch (m_status.kind) {
    case CommandLineTool::Status::notInstalled:
        return QStringLiteral("Adds corvask to %1, so “corvask .” opens a repository from the terminal. The "
                              "system may ask for your password.")
            .arg(m_tool->linkFolder());
    case CommandLineTool::Status::installed:
        return QStringLiteral("Linked at %1. Run “corvask .” in a repository.").arg(link);
    case CommandLineTool::Status::occupied:
        return QStringLiteral("%1 is a file corvask did not install. Remove it to install the command.")
            .arg(link);
    case CommandLineTool::Status::linkedElsewhere:
        return QStringLiteral("%1 links to %2. Installing points it at this copy of corvask.")
            .arg(link, m_status.path);
    }
    return {};
}

QCoro::Task<> CommandLineToolRow::refresh() {
    if (!m_tool) {
        present();
        co_return;
    }
    // A show event can start a read while another is under way. With two pending, they hold 1 and
    // 2 and the counter stands at 2, so the first one's result is dropped even if it comes in
    // last.
    const quint64 asked = ++m_reads;
    auto reading = onGitPool(this, [tool = *m_tool] { return tool.status(); });
    const CommandLineTool::Status status = co_await reading;
    if (asked != m_reads) co_return;
    m_status = status;
    present();
}

QCoro::Task<> CommandLineToolRow::perform() {
    if (!m_tool || !m_button->isEnabled()) co_return;
    // The link may wait on the system's password prompt: that happens on the pool, and the button
    // stays off until it ends, so one press acts once.
    m_button->setEnabled(false);
    // The tool and the choice between the two actions are copied before the work goes to the pool,
    // so the task never touches the widget's fields. The exception is caught inside the task and
    // travels back as a plain value, where empty means success.
    auto acting =
        onGitPool(this, [tool = *m_tool, uninstalling = m_status.kind == CommandLineTool::Status::installed] {
            try {
                if (uninstalling)
                    tool.uninstall();
                else
                    tool.install();
                return std::optional<QString>();
            } catch (const CommandLineTool::Failure& failure) {
                return std::optional<QString>(failure.message);
            }
        });
    // Stored before the refresh, whose present call builds the caption from it; a success clears
    // the text of an earlier failure.
    m_failure = co_await acting;
    QCoro::Task<> reading = refresh();
    co_await reading;
    m_button->setEnabled(true);
}

void CommandLineToolRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The link may have changed outside the program while the row was hidden, so each showing
    // reads it again.
    refresh();
}

void CommandLineToolRow::present() {
    if (!m_tool) m_button->setEnabled(false);
    switch (m_status.kind) {
    case CommandLineTool::Status::notInstalled:
    case CommandLineTool::Status::linkedElsewhere:
        m_button->setText(tr("Install corvask Command…"));
        m_button->setVisible(true);
        break;
    case CommandLineTool::Status::installed:
        m_button->setText(tr("Uninstall"));
        m_button->setVisible(true);
        break;
    case CommandLineTool::Status::occupied:
        m_button->setVisible(false);
        break;
    }
    m_caption->setText(caption());
    m_caption->setColor(m_failure ? Color::negative : Color::inkSecondary);
}

} // namespace corvask
