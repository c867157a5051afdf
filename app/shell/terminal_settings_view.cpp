/*
 * Builds a settings tab whose controls mirror the look and the lists last read from disk. A user's
 * choice is written to the look as a new source, and the look's change signals run sync(), which
 * brings the controls back in line. Disk reading goes through load(), which hands the work to a
 * pool and takes up the result on return, unless a newer read has started or the widget is gone.
 * Showing the tab starts such a read, so until the first one ends the pickers work with empty
 * lists.
 */
#include "app/shell/terminal_settings_view.h"

#include "app/model/git_pool.h"
#include "app/model/preferences.h"
#include "app/shell/general_settings_view.h"
#include "app/shell/settings_toggle.h"
#include "app/terminal/terminal_look.h"
#include "app/terminal/terminal_preview.h"
#include "app/ui/caption_label.h"
#include "app/ui/font.h"
#include "app/ui/key_chords.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/symbols.h"
#include "kit/terminalstyle/iterm2.h"
#include "kit/terminalstyle/scheme_files.h"
#include "kit/terminalstyle/terminal_app.h"
#include "kit/terminalstyle/warp.h"
#include "kit/terminalstyle/wezterm.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvask {

namespace {

using Kind = TerminalStyleSource::Kind;

constexpr int sectionSpacing = 18;

// One line of text cut in the middle when it does not fit, so a file's extension stays visible.
class MiddleElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;

    // The small fixed width lets a layout make the label narrower than its text.
    QSize minimumSizeHint() const override { return {40, QLabel::minimumSizeHint().height()}; }

  protected:
    // Elides afresh on each paint, so the cut follows the current width while text() keeps the
    // whole name.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width()));
    }
};

// Names from other programs' files go into menus as they are: a '&' is no mnemonic.
QString menuText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Kinds other than iTerm2 and Terminal.app have no profiles to offer and fall through to the empty
// list. The catch keeps a failed parse inside the pool task, so the rest of what read() gathers
// still arrives.
QList<TerminalProfile> profilesOf(Kind kind) {
    try {
        if (kind == Kind::iTerm2)
            return ITerm2::profiles(TerminalStyleSource::readData(ITerm2::preferencesURL()),
                                    ITerm2::dynamicProfileData());
        if (kind == Kind::terminalApp)
            return TerminalApp::profiles(TerminalStyleSource::readData(TerminalApp::preferencesURL()));
    } catch (...) {
        // An unreadable or damaged preference file offers only the default profile.
    }
    return {};
}

} // namespace

TerminalSettingsView::TerminalSettingsView(TerminalLook& look, QWidget* parent)
    : QWidget(parent), m_look(look), m_runDialog([](QFileDialog& dialog) { return dialog.exec(); }) {
    setObjectName(QStringLiteral("terminalSettings"));
    setFixedWidth(GeneralSettingsView::width);
    // The controls must exist before the signals are connected, since sync() uses them without a
    // null check.
    build();
    // One slot serves all four signals because sync() works from the look's whole state and need
    // not know which part changed.
    for (auto signal : {&TerminalLook::sourceChanged, &TerminalLook::styleChanged,
                        &TerminalLook::loadErrorChanged, &TerminalLook::sizeDeltaChanged})
        connect(&m_look, signal, this, &TerminalSettingsView::sync);
    // Nothing is detected yet at this point, so the origin picker starts with corvask, the file
    // entry and the current source's origin.
    sync();
}

// Creates the rows once; sync() and its helpers later show or hide them. The row widgets are
// members because setRowVisible() finds a row by its widget.
void TerminalSettingsView::build() {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);

    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setRowWrapPolicy(QFormLayout::DontWrapRows);

    m_origin = new QComboBox(this);
    m_origin->setObjectName(QStringLiteral("terminalOrigin"));
    // activated comes from a user's choice and not from setCurrentIndex(), so refilling the picker
    // in sync() can't change the source. It also comes when the current item is picked again,
    // which selectOrigin() handles.
    connect(m_origin, &QComboBox::activated, this,
            [this](int index) { selectOrigin(Origin(m_origin->itemData(index).toInt())); });
    auto* originRow = new QHBoxLayout;
    originRow->addWidget(m_origin);
    originRow->addStretch();
    m_form->addRow(tr("Colors and font from"), originRow);

    m_profile = new QComboBox(this);
    m_profile->setObjectName(QStringLiteral("terminalProfile"));
    connect(m_profile, &QComboBox::activated, this, &TerminalSettingsView::chooseProfile);
    m_form->addRow(tr("Profile"), m_profile);

    m_fileRow = new QWidget(this);
    m_fileName = new MiddleElidedLabel(m_fileRow);
    m_fileName->setObjectName(QStringLiteral("terminalSchemeFile"));
    m_fileName->setTextFormat(Qt::PlainText);
    // With its size hint ignored, the label takes the width left beside the button, and a long
    // file name can't widen the row.
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* change = new QToolButton(m_fileRow);
    change->setObjectName(QStringLiteral("terminalChangeScheme"));
    change->setText(tr("Change"));
    change->setPopupMode(QToolButton::InstantPopup);
    change->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_changeMenu = new QMenu(change);
    change->setMenu(m_changeMenu);
    auto* fileLayout = new QHBoxLayout(m_fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    fileLayout->addWidget(m_fileName, 1);
    fileLayout->addWidget(change, 0, Qt::AlignVCenter);
    m_form->addRow(tr("File"), m_fileRow);
    m_fileCaption = new CaptionLabel(
        tr("iTerm2 .itermcolors presets, WezTerm color schemes (.toml), and Warp themes (.yaml)."), this);
    m_form->addRow(QString(), m_fileCaption);

    m_errorRow = new QWidget(this);
    auto* errorIcon = new QLabel(m_errorRow);
    // The icon is as high as a line of the error's font and sits at the top, beside the first line
    // of a longer message.
    const int iconSide = QFontMetrics(Font::style(TextStyle::callout)).height();
    errorIcon->setPixmap(Symbols::icon(QStringLiteral("exclamationmark.triangle"), Color::negative)
                             .pixmap(iconSide, iconSide));
    m_error = new CaptionLabel(QString(), m_errorRow);
    m_error->setObjectName(QStringLiteral("terminalLoadError"));
    m_error->setFont(Font::style(TextStyle::callout));
    m_error->setColor(Color::negative);
    auto* errorLayout = new QHBoxLayout(m_errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->addWidget(errorIcon, 0, Qt::AlignTop);
    errorLayout->addWidget(m_error, 1);
    m_form->addRow(QString(), m_errorRow);
    column->addLayout(m_form);

    column->addWidget(new CaptionLabel(
        tr("corvask reads the other app's settings again each time it starts and when this window opens. "
           "%1 and %2 change the size from there; %3 goes back to it.")
            .arg(KeyChords::text(ActionId::biggerFont), KeyChords::text(ActionId::smallerFont),
                 KeyChords::text(ActionId::actualFontSize)),
        this));

    column->addSpacing(sectionSpacing);
    // This setting belongs to Preferences and not to the look, so the toggle gets its own getter,
    // setter and change signal, and sync() leaves it alone.
    column->addWidget(settingsToggle(QStringLiteral("startRestoredShells"),
                                     tr("Start shells when their tabs come back"),
                                     {&Preferences::startRestoredShells, &Preferences::setStartRestoredShells,
                                      &Preferences::startRestoredShellsChanged},
                                     this));
    column->addWidget(new CaptionLabel(
        tr("Applies when a repository window opens. Agents never start on their own."), this));

    column->addSpacing(sectionSpacing);
    auto* previewHeader = new QLabel(tr("Preview"), this);
    previewHeader->setFont(Font::style(TextStyle::headline));
    column->addWidget(previewHeader);
    m_preview = new TerminalPreview(m_look, this);
    column->addWidget(m_preview);
    auto* fontForm = new QFormLayout;
    fontForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_font = new QLabel(this);
    m_font->setObjectName(QStringLiteral("terminalFont"));
    m_font->setTextFormat(Qt::PlainText);
    fontForm->addRow(tr("Font"), m_font);
    column->addLayout(fontForm);
}

QString TerminalSettingsView::title(Origin origin) {
    switch (origin) {
    case Origin::corvask:
        return QStringLiteral("corvask");
    case Origin::iTerm2:
        return QStringLiteral("iTerm2");
    case Origin::terminalApp:
        return QStringLiteral("Terminal");
    case Origin::ghostty:
        return QStringLiteral("Ghostty");
    case Origin::kitty:
        return QStringLiteral("kitty");
    case Origin::alacritty:
        return QStringLiteral("Alacritty");
    case Origin::wezTerm:
        return QStringLiteral("WezTerm");
    case Origin::warp:
        return QStringLiteral("Warp");
    case Origin::file:
        return tr("Color Scheme File");
    }
    return {};
}

// The origins are the source kinds in the same order.
TerminalSettingsView::Origin TerminalSettingsView::originOf(const TerminalStyleSource& source) {
    return Origin(int(source.kind));
}

QString TerminalSettingsView::fontSizeText(double size) {
    // Whole sizes lose their decimal; others are rounded to one place, so 12.96 reads "13.0 pt".
    if (size == std::floor(size)) return QStringLiteral("%1 pt").arg(qint64(size));
    return QString::asprintf("%.1f pt", size);
}

QList<TerminalSettingsView::Origin> TerminalSettingsView::origins() const {
    // The set drops duplicates, such as a detected application that is also the current source.
    // The current origin is included even when its application was not detected, so sync() can
    // find it in the picker.
    QSet<Origin> allowed = {Origin::corvask, Origin::file, originOf(m_look.source())};
    for (const TerminalStyleSource& each : m_detected)
        allowed.insert(originOf(each));
    QList<Origin> list;
    // Walking the enum restores the order that the set does not keep: with Ghostty current and
    // kitty detected the result is corvask, Ghostty, kitty, file. The bounds need corvask to stay
    // first and file last.
    for (int index = int(Origin::corvask); index <= int(Origin::file); ++index)
        if (allowed.contains(Origin(index))) list << Origin(index);
    return list;
}

void TerminalSettingsView::selectOrigin(Origin origin) {
    // Picking the file entry while a file is already the source ends here as well, without a
    // chooser; another file is picked through the Change menu.
    if (origin == originOf(m_look.source())) return sync();
    if (origin != Origin::file) {
        // This reverses the cast in originOf(), so a new value has to go in at the same position
        // in both enums.
        m_look.setSource(TerminalStyleSource{Kind(int(origin)), std::nullopt, {}});
    } else if (const std::optional<QString> chosen = chooseSchemeFile()) {
        m_look.setSource(TerminalStyleSource::file(*chosen));
    }
    // The other kind's profiles are not this one's; the picker waits for its own.
    m_profiles.clear();
    // load() takes the kind from the look as it starts, so the source has to be set before this
    // call.
    load();
    // Emptying the profiles sends no signal, so the controls are brought in line by hand. After a
    // cancelled chooser this also moves the picker from the file entry back to the origin still in
    // use.
    sync();
}

std::optional<QString> TerminalSettingsView::chooseSchemeFile() {
    QFileDialog dialog(this, tr("Choose a color scheme"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Sorting gives the filter a fixed order. Each extension becomes a pattern, "toml" turning
    // into "*.toml".
    QStringList extensions = TerminalStyleSource::schemeExtensions().values();
    std::sort(extensions.begin(), extensions.end());
    QStringList patterns;
    for (const QString& each : extensions)
        patterns << QStringLiteral("*.") + each;
    dialog.setNameFilter(tr("Color schemes (%1)").arg(patterns.join(QLatin1Char(' '))));
    // Starts in the folder of the first scheme found; without one the dialog keeps its own
    // starting folder.
    if (!m_foundSchemes.isEmpty()) dialog.setDirectory(QFileInfo(m_foundSchemes.first()).absolutePath());
    // An accepted dialog without a file counts as cancelled, which also keeps first() off an empty
    // list.
    if (m_runDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

// Uses no member of the widget, because it runs on the pool while the widget may change or be
// destroyed. The kind comes in as an argument for the same reason.
TerminalSettingsView::Found TerminalSettingsView::read(Kind kind) {
    return {TerminalStyleSource::available([](const QString& path) { return QFileInfo::exists(path); }),
            schemeFiles(WezTerm::schemesFolder(), {QStringLiteral("toml")}) +
                schemeFiles(Warp::themesFolder(), {QStringLiteral("yaml"), QStringLiteral("yml")}),
            profilesOf(kind)};
}

void TerminalSettingsView::refresh() {
    m_look.reload();
    load();
}

QCoro::Task<> TerminalSettingsView::load() {
    // Numbers the reads so that the newest wins. If reads 1 and 2 overlap and 1 ends last, m_loads
    // is already 2 and the result of 1 is dropped, even though it arrived later.
    const quint64 asked = ++m_loads;
    // The tab can be destroyed during the wait, so the code after it goes through this pointer and
    // tests it before looking at m_loads.
    QPointer<TerminalSettingsView> self(this);
    // The reader and the kind are copied into the task here on the main thread, so the pool
    // touches neither the widget nor the look.
    auto reading = onGitPool(this, [read = m_read, kind = m_look.source().kind] { return read(kind); });
    Found found = co_await reading;
    // A later read knows better.
    if (!self || asked != self->m_loads) co_return;
    self->m_detected = std::move(found.detected);
    self->m_foundSchemes = std::move(found.schemes);
    self->m_profiles = std::move(found.profiles);
    // The controls are filled before loaded() goes out, so a listener finds them matching the new
    // lists.
    self->sync();
    Q_EMIT self->loaded();
}

QString TerminalSettingsView::defaultProfileLabel() const {
    const auto marked = std::find_if(m_profiles.begin(), m_profiles.end(),
                                     [](const TerminalProfile& each) { return each.isDefault; });
    // A default profile named "Work" gives "Default (Work)". With none marked, or one that is
    // itself named "Default", the plain word is enough and "Default (Default)" is avoided.
    if (marked == m_profiles.end() || marked->name == QLatin1String("Default")) return tr("Default");
    return tr("Default (%1)").arg(marked->name);
}

void TerminalSettingsView::chooseProfile(int index) {
    // The first item carries no id, so an invalid value means "follow the default" and is stored
    // as no profile, not as an empty name.
    const QVariant id = m_profile->itemData(index);
    const std::optional<QString> profile = id.isValid() ? std::optional(id.toString()) : std::nullopt;
    const Kind kind = m_look.source().kind;
    // syncProfiles() fills this picker for two kinds only, so whatever is not iTerm2 here is
    // Terminal.app.
    m_look.setSource(kind == Kind::iTerm2 ? TerminalStyleSource::iTerm2(profile)
                                          : TerminalStyleSource::terminalApp(profile));
}

void TerminalSettingsView::sync() {
    const Origin current = originOf(m_look.source());
    {
        // Clearing and refilling moves the current index several times; the blocker keeps those
        // passing states from being signalled and ends with this block.
        const QSignalBlocker quiet(m_origin);
        m_origin->clear();
        for (Origin each : origins())
            m_origin->addItem(title(each), int(each));
        m_origin->setCurrentIndex(m_origin->findData(int(current)));
    }
    syncProfiles();
    syncFile();

    const std::optional<QString>& error = m_look.loadError();
    m_form->setRowVisible(m_errorRow, error.has_value());
    m_error->setText(error ? *error + tr(" corvask's own colors are in use.") : QString());

    // QFontInfo names the family really in use, so a font that is not installed shows up as its
    // substitute.
    m_font->setText(
        QStringLiteral("%1, %2").arg(QFontInfo(m_look.font()).family(), fontSizeText(m_look.fontSize())));
    // Rows shown or hidden above change the height that sizeHint() reports, so the surrounding
    // layout has to ask again.
    updateGeometry();
}

void TerminalSettingsView::syncProfiles() {
    const Kind kind = m_look.source().kind;
    const bool shown = kind == Kind::iTerm2 || kind == Kind::terminalApp;
    m_form->setRowVisible(m_profile, shown);
    const QSignalBlocker quiet(m_profile);
    m_profile->clear();
    if (!shown) return;
    m_profile->addItem(defaultProfileLabel());
    // Takes index 1, which puts the profiles from index 2 on and leaves the default at 0, the
    // index used below when no profile is stored.
    m_profile->insertSeparator(1);
    for (const TerminalProfile& each : m_profiles)
        m_profile->addItem(each.name, each.id);
    // A stored profile that is gone matches no item.
    const std::optional<QString>& chosen = m_look.source().profile;
    // findData() then answers -1, and the picker shows no selection instead of passing the default
    // off as the stored choice.
    m_profile->setCurrentIndex(chosen ? m_profile->findData(*chosen) : 0);
}

void TerminalSettingsView::syncFile() {
    const bool shown = m_look.source().kind == Kind::file;
    m_form->setRowVisible(m_fileRow, shown);
    m_form->setRowVisible(m_fileCaption, shown);
    const QString path = m_look.source().path;
    m_fileName->setText(shown ? QFileInfo(path).fileName() : QString());
    m_fileName->setToolTip(shown ? plainToolTip(path) : QString());

    m_changeMenu->clear();
    // Each action keeps its own copy of the path, since a later read replaces m_foundSchemes. The
    // menu is filled even while the file row is hidden.
    for (const QString& scheme : std::as_const(m_foundSchemes))
        m_changeMenu->addAction(menuText(QFileInfo(scheme).fileName()), this,
                                [this, scheme] { m_look.setSource(TerminalStyleSource::file(scheme)); });
    if (!m_foundSchemes.isEmpty()) m_changeMenu->addSeparator();
    m_changeMenu->addAction(tr("Choose File…"), this, [this] {
        if (const std::optional<QString> chosen = chooseSchemeFile())
            m_look.setSource(TerminalStyleSource::file(*chosen));
    });
}

// The width is fixed, so the height is whatever the layout needs at that width. minimumSizeHint()
// returns the same size, which makes this the smallest one too.
QSize TerminalSettingsView::sizeHint() const {
    return {GeneralSettingsView::width, layout()->heightForWidth(GeneralSettingsView::width)};
}

void TerminalSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

} // namespace corvask
