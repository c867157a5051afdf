#pragma once

#include "app/shell/command_line_tool.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QPushButton;

namespace corvask {

class CaptionLabel;

// The settings row of the `corvask` command: one button that fits the link's status and a caption
// that explains it, or says in red why the last action failed.
class CommandLineToolRow : public QWidget {
    Q_OBJECT

  public:
    // The running program's command. Where its link goes depends on the login shell's PATH: the
    // row waits for that environment, the window does not, and the button is off meanwhile.
    explicit CommandLineToolRow(QWidget* parent = nullptr);
    explicit CommandLineToolRow(CommandLineTool tool, QWidget* parent = nullptr);

    CommandLineTool::Status status() const { return m_status; }
    std::optional<QString> failure() const { return m_failure; }
    QString caption() const;

    // Reads the status again on the pool (once the tool is known) and shows it; a read overtaken by a
    // later one is dropped.
    QCoro::Task<> refresh();
    // Installs or uninstalls, as the button offers, then reads the status again; the button is off
    // meanwhile.
    QCoro::Task<> perform();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void build();
    QCoro::Task<> findThisProgramsTool();
    void present();

    std::optional<CommandLineTool> m_tool;
    CommandLineTool::Status m_status;
    std::optional<QString> m_failure;
    quint64 m_reads = 0;
    QPushButton* m_button;
    CaptionLabel* m_caption;
};

} // namespace corvask
