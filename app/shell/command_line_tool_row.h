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
    explicit CommandLineToolRow(CommandLineTool tool = CommandLineTool::shared(), QWidget* parent = nullptr);

    CommandLineTool::Status status() const { return m_status; }
    std::optional<QString> failure() const { return m_failure; }
    QString caption() const;

    // Reads the status again.
    void refresh();
    // Installs or uninstalls, as the button offers, then reads the status again; the button is off
    // meanwhile.
    QCoro::Task<> perform();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void present();

    CommandLineTool m_tool;
    CommandLineTool::Status m_status;
    std::optional<QString> m_failure;
    QPushButton* m_button;
    CaptionLabel* m_caption;
};

} // namespace corvask
