#pragma once

#include "app/shell/palette_command.h"

#include <QWidget>

class QDialog;
class QLineEdit;

namespace corvask {

class PaletteRows;

// Everything the window can do, a few words away: type to narrow, arrows to move, Return or a click to
// run. Lists the available fixed commands, then one per other worktree and one per changed file; the
// last five commands run come first while nothing is typed.
class CommandPaletteView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int width = 520;
    // The most the list takes; with fewer rows it ends under its last one.
    static constexpr int listHeight = 320;
    static constexpr int recentsLimit = 5;

    explicit CommandPaletteView(RepositoryModel& model, QWidget* parent = nullptr);
    // The palette as the window's sheet, shown while the model asks for it.
    static QDialog* sheet(RepositoryModel* model, QWidget* window);

    // The list as shown now.
    const QList<PaletteCommand>& commands() const { return m_commands; }
    int selection() const { return m_selection; }
    void setSelection(int selection);
    QLineEdit* field() const { return m_field; }

    static QList<PaletteCommand> worktreeCommands(const RepositoryModel& model);
    static QList<PaletteCommand> fileCommands(const RepositoryModel& model);
    // Every word of the query, lower-cased, is in the lower-cased title; order kept.
    static QList<PaletteCommand> matches(const QString& query, const QList<PaletteCommand>& commands);
    // With a blank query, the recents that are listed come first.
    static QList<PaletteCommand> ordered(const QList<PaletteCommand>& commands, const QString& query,
                                         const QStringList& recents);
    static QStringList remember(const QString& title, const QStringList& recents);
    // The titles run last, newest first, from the user defaults.
    static QStringList recents();

    // Runs the highlighted command of the list one turn of the event loop after the palette closes.
    void run(const QList<PaletteCommand>& commands);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();

    RepositoryModel& m_model;
    QLineEdit* m_field;
    PaletteRows* m_rows;
    QList<PaletteCommand> m_commands;
    int m_selection = 0;
};

} // namespace corvask
