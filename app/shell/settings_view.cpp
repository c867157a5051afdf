/*
 * Builds the tabbed settings window and keeps at most one shared instance. showShared() makes it
 * on demand and shared() looks it up, both through one guarded pointer that turns null when the
 * closed window is deleted. The chosen tab goes to the preferences by name and is read back when
 * the next window is built.
 */
#include "app/shell/settings_view.h"

#include "app/model/preferences.h"
#include "app/shell/general_settings_view.h"
#include "app/shell/launch_settings_view.h"
#include "app/shell/switcher_hot_key_row.h"
#include "app/shell/terminal_settings_view.h"
#include "app/terminal/terminal_look.h"
#include "app/ui/dialog_window.h"
#include "app/ui/symbols.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvask {

namespace {

// In the order of the addTab() calls below: the position here is the tab's index.
const QStringList tabIdentifiers = {QStringLiteral("general"), QStringLiteral("terminal"),
                                    QStringLiteral("launch")};

QPointer<SettingsView>& current() {
    static QPointer<SettingsView> view;
    return view;
}

} // namespace

SettingsView::SettingsView(QWidget* parent)
    : QWidget(parent, Qt::Window), m_tabs(new QTabWidget(this)), m_general(new GeneralSettingsView),
      m_terminal(new TerminalSettingsView(TerminalLook::shared())), m_launch(new LaunchSettingsView) {
    setWindowTitle(tr("Settings"));

    m_tabs->setDocumentMode(false);
    m_tabs->addTab(m_general, Symbols::icon(QStringLiteral("gearshape"), Color::ink, m_tabs), tr("General"));
    m_tabs->addTab(m_terminal, Symbols::icon(QStringLiteral("terminal"), Color::ink, m_tabs), tr("Terminal"));
    m_tabs->addTab(m_launch, Symbols::icon(QStringLiteral("command"), Color::ink, m_tabs), tr("Launch"));

    // An identifier that names no tab leaves the first one showing.
    m_tabs->setCurrentIndex(qMax(0, int(tabIdentifiers.indexOf(Preferences::shared().settingsTab()))));
    // Connected after the first tab is set, so opening the window writes nothing back, even when
    // the stored identifier was unknown.
    connect(m_tabs, &QTabWidget::currentChanged, this, [](int index) {
        if (index >= 0 && index < tabIdentifiers.size())
            Preferences::shared().setSettingsTab(tabIdentifiers[index]);
    });

    // One size, that of the tallest tab: the window does not jump as the tabs change.
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_tabs);
}

bool SettingsView::isRecordingHotKey() const {
    return m_launch->hotKeyRow()->recording();
}

SettingsView* SettingsView::shared() {
    return current().data();
}

SettingsView* SettingsView::showShared() {
    QPointer<SettingsView>& view = current();
    if (!view) {
        view = new SettingsView;
        // It has no parent to delete it; the deletion on close also empties the guarded pointer,
        // so the next call builds anew.
        view->setAttribute(Qt::WA_DeleteOnClose);
        // Over the window it was asked from, not wherever the desktop puts a new window.
        view->adjustSize();
        DialogWindow::centreOn(*view, QApplication::activeWindow());
    }
    // A window already open is reused where it stands, with its tab unchanged.
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

} // namespace corvask
