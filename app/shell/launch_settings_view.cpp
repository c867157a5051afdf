/*
 * Lays out a settings page of two titled sections, one holding the command line tool row and one
 * the hot key row. The rows do their own work; this code only places them, lines them up and
 * reports the page's size.
 */
#include "app/shell/launch_settings_view.h"

#include "app/shell/command_line_tool_row.h"
#include "app/shell/general_settings_view.h"
#include "app/shell/switcher_hot_key_row.h"
#include "app/ui/captioned_row.h"
#include "app/ui/font.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvask {

namespace {

// Plain text keeps a translated title from being read as rich text.
QLabel* header(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Font::style(TextStyle::headline));
    return label;
}

} // namespace

// m_anyApp has to be initialized before m_hotKeyRow, which takes it as its parent.
LaunchSettingsView::LaunchSettingsView(QWidget* parent)
    : QWidget(parent), m_toolRow(new CommandLineToolRow(this)), m_anyApp(new QWidget(this)),
      m_hotKeyRow(new SwitcherHotKeyRow(m_anyApp)) {
    setObjectName(QStringLiteral("launchSettings"));
    setFixedWidth(GeneralSettingsView::width);
    m_anyApp->setObjectName(QStringLiteral("anyAppSection"));
    auto* anyAppLayout = new QVBoxLayout(m_anyApp);
    // Without margins of its own, the nested section starts at the same left edge as the tool row
    // above.
    anyAppLayout->setContentsMargins(0, 0, 0, 0);
    anyAppLayout->addWidget(m_hotKeyRow);

    auto* layout = new QVBoxLayout(this);
    // The gap scales with the style's spacing: 6 gives 18 pixels, 10 gives 26.
    const int sectionGap = 2 * layout->spacing() + 6;
    layout->addWidget(header(tr("Terminal"), this));
    layout->addWidget(m_toolRow);
    layout->addSpacing(sectionGap);
    layout->addWidget(header(tr("Any app"), this));
    layout->addWidget(m_anyApp);
    // Settings take the tallest page's height; the room left stays below the rows.
    layout->addStretch();
    // It is handed only the page, so both rows must already be inside it.
    alignCaptionedRows(this);
}

// Measured at the width fixed in the constructor, as another width could wrap the texts
// differently.
QSize LaunchSettingsView::sizeHint() const {
    return {GeneralSettingsView::width, layout()->heightForWidth(GeneralSettingsView::width)};
}

} // namespace corvask
