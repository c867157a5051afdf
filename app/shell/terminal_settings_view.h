#pragma once

#include "kit/terminalstyle/terminal_profile.h"
#include "kit/terminalstyle/terminal_style_source.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QComboBox;
class QFileDialog;
class QFormLayout;
class QLabel;
class QMenu;

namespace corvask {

class CaptionLabel;
class TerminalLook;
class TerminalPreview;

// The Terminal tab of the settings: where terminal colours and font come from (the program's own,
// a detected terminal application, or a colour scheme file), the profile of iTerm2 or Terminal.app,
// why a load failed, whether restored shells start, and a live sample. Every choice goes through
// the look, so open terminals change at once.
class TerminalSettingsView : public QWidget {
    Q_OBJECT

  public:
    // The choices of the origin picker, in the order it lists them.
    enum class Origin { corvask, iTerm2, terminalApp, ghostty, kitty, alacritty, wezTerm, warp, file };
    // Runs the scheme file chooser modally and answers QDialog::Accepted or Rejected.
    using DialogRunner = std::function<int(QFileDialog& dialog)>;
    // What the tab lists from the disk: the applications found, the scheme files and the profiles of
    // the source's kind.
    struct Found {
        QList<TerminalStyleSource> detected;
        QStringList schemes;
        QList<TerminalProfile> profiles;
    };
    // Reads them; runs on the pool.
    using Reader = std::function<Found(TerminalStyleSource::Kind kind)>;

    explicit TerminalSettingsView(TerminalLook& look, QWidget* parent = nullptr);

    static QString title(Origin origin);
    static Origin originOf(const TerminalStyleSource& source);
    // "13 pt", "12.5 pt".
    static QString fontSizeText(double size);

    // The origins offered: every detected one, corvask, a file and the current source's, in case order.
    QList<Origin> origins() const;
    // Changes the source to the origin's, asking for a file for `file`; the current origin again does
    // nothing.
    void selectOrigin(Origin origin);
    std::optional<QString> chooseSchemeFile();
    // Reads the other application's settings again, detects the applications, finds scheme files and
    // loads the profiles, away from the main thread; runs every time the pane is shown. The lists
    // change when the read ends, and only for the latest read.
    void refresh();
    static Found read(TerminalStyleSource::Kind kind);
    QString defaultProfileLabel() const;

    const QList<TerminalStyleSource>& detected() const { return m_detected; }
    const QList<TerminalProfile>& profiles() const { return m_profiles; }
    const QStringList& foundSchemes() const { return m_foundSchemes; }

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    void setReader(Reader reader) { m_read = std::move(reader); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  Q_SIGNALS:
    // The lists of a read are in place.
    void loaded();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void build();
    QCoro::Task<> load();
    // Brings every control in line with the look and the lists.
    void sync();
    void syncProfiles();
    void syncFile();
    void chooseProfile(int index);

    TerminalLook& m_look;
    QList<TerminalStyleSource> m_detected;
    QList<TerminalProfile> m_profiles;
    QStringList m_foundSchemes;
    DialogRunner m_runDialog;
    Reader m_read = &TerminalSettingsView::read;
    quint64 m_loads = 0;

    QFormLayout* m_form = nullptr;
    QComboBox* m_origin = nullptr;
    QComboBox* m_profile = nullptr;
    QLabel* m_fileName = nullptr;
    QMenu* m_changeMenu = nullptr;
    QWidget* m_fileRow = nullptr;
    CaptionLabel* m_fileCaption = nullptr;
    QWidget* m_errorRow = nullptr;
    CaptionLabel* m_error = nullptr;
    TerminalPreview* m_preview = nullptr;
    QLabel* m_font = nullptr;
};

} // namespace corvask
