/*
 * Records, clears or resets one global hot key and stores a chord only after the backend has taken
 * it. startRecording lets go of the current key and filters the whole application's events;
 * eventFilter passes key presses to handleKey, which ends the recording and calls apply once a
 * chord is usable. apply keeps the replaced key in m_before, so that failedLate can bring it back
 * if a refusal arrives later. present redraws the row from m_recording, m_combo and m_warning, and
 * has to follow a change to them.
 */
#include "app/shell/switcher_hot_key_row.h"

#include "app/ui/caption_label.h"
#include "app/ui/captioned_row.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>

#include <utility>

namespace corvask {

namespace {

// One of these must be held. Shift is left out, as Shift with a letter is plain typing.
constexpr quint64 typingFree = KeyCombo::command | KeyCombo::option | KeyCombo::control;

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr ||
           key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R;
}

} // namespace

// The stored key is loaded for display only; constructing the row does not register it.
SwitcherHotKeyRow::SwitcherHotKeyRow(QWidget* parent)
    : QWidget(parent), m_combo(GlobalHotKey::load()), m_recorder(new QPushButton(this)),
      m_clear(new QPushButton(tr("Clear"), this)), m_use(new QPushButton(this)),
      m_caption(new CaptionLabel({}, this)) {
    setObjectName(QStringLiteral("switcherHotKeyRow"));
    m_backend.registerCombo = [](const std::optional<KeyCombo>& combo) {
        return GlobalHotKey::shared().registerHotKey(combo, [] { GlobalHotKey::shared().toggleSwitcher(); });
    };
    m_backend.failure = [] { return GlobalHotKey::shared().failure(); };
    // Stays connected when setBackend puts in another backend, so failedLate asks that backend for
    // the reason.
    connect(&GlobalHotKey::shared(), &GlobalHotKey::failureChanged, this, &SwitcherHotKeyRow::failedLate);

    m_recorder->setObjectName(QStringLiteral("hotKeyRecorder"));
    m_recorder->setMinimumWidth(96);
    m_clear->setObjectName(QStringLiteral("hotKeyClear"));
    m_use->setObjectName(QStringLiteral("hotKeyUseDefault"));
    m_use->setText(tr("Use ") + KeyCombo::defaultCombo().display());
    connect(m_recorder, &QPushButton::clicked, this, &SwitcherHotKeyRow::startRecording);
    connect(m_clear, &QPushButton::clicked, this, [this] { apply(std::nullopt); });
    connect(m_use, &QPushButton::clicked, this, [this] { apply(KeyCombo::defaultCombo()); });

    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    buttonRow->addWidget(m_recorder);
    buttonRow->addWidget(m_clear);
    buttonRow->addWidget(m_use);
    buttonRow->addStretch();
    buttons->setMinimumHeight(m_recorder->sizeHint().height());

    m_caption->setObjectName(QStringLiteral("hotKeyCaption"));
    layOutCaptionedRow(this, tr("Switcher hotkey"), buttons, m_caption);
    present();
}

// Going away in the middle of a recording must still take the filter off and register the stored
// key again.
SwitcherHotKeyRow::~SwitcherHotKeyRow() {
    stopRecording();
}

// A warning outranks the recording hint, so it stays readable while the user tries another chord.
QString SwitcherHotKeyRow::caption() const {
    if (m_warning) return *m_warning;
    if (m_recording)
        return tr("Hold Ctrl, Alt or Super with a key. Esc cancels. Keys the desktop keeps for itself never "
                  "reach corvask and cannot be recorded.");
    if (!m_combo) return tr("No hotkey. The switcher opens only from here once you record one.");
    return tr("Opens the switcher from any app, listing agents that need you first.");
}

void SwitcherHotKeyRow::present() {
    m_recorder->setText(m_recording ? tr("Press keys…") : m_combo ? m_combo->display() : tr("None"));
    m_recorder->setEnabled(!m_recording);
    m_clear->setVisible(!m_recording && m_combo);
    // With no key stored the comparison also holds, so the default is offered then too.
    m_use->setVisible(!m_recording && m_combo != KeyCombo::defaultCombo());
    m_caption->setText(caption());
    m_caption->setColor(m_warning ? Color::warning : Color::inkSecondary);
}

// A backend without the function counts as a refusal.
bool SwitcherHotKeyRow::registerCombo(const std::optional<KeyCombo>& combo) {
    return m_backend.registerCombo ? m_backend.registerCombo(combo) : false;
}

void SwitcherHotKeyRow::startRecording() {
    m_warning.reset();
    // A late refusal of an earlier chord no longer rolls anything back once a new recording
    // begins.
    m_before.reset();
    m_recording = true;
    // The current hot key reaches the row instead of opening the switcher.
    registerCombo(std::nullopt);
    // Recording may be started again while it runs; the flag keeps the filter installed once.
    if (!m_monitoring) {
        qApp->installEventFilter(this);
        m_monitoring = true;
    }
    present();
}

void SwitcherHotKeyRow::stopRecording() {
    // Callers need not check first: outside a recording this neither registers nor redraws.
    if (!m_recording) return;
    if (m_monitoring) {
        qApp->removeEventFilter(this);
        m_monitoring = false;
    }
    m_recording = false;
    registerCombo(m_combo);
    present();
}

bool SwitcherHotKeyRow::handleKey(const QKeyEvent& key) {
    if (isModifierKey(key.key())) return true; // a modifier alone is no chord yet
    // The keypad flag tells where a key sits, not what is held with it.
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    // Only a bare Escape cancels; with Ctrl held it is tried as a chord like another key.
    if (key.key() == Qt::Key_Escape &&
        !(held & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        stopRecording();
        return true;
    }
    const quint64 modifiers = KeyCombo::storedModifiers(held);
    const std::optional<uint32_t> code = KeyCombo::keyCodeFor(Qt::Key(key.key()));
    QString name;
    if (code) {
        // A key missing from the table gives an empty name and is then named by Qt's portable text
        // in capitals.
        name = KeyCombo::keyNames().value(*code);
        if (name.isEmpty()) name = QKeySequence(key.key()).toString(QKeySequence::PortableText).toUpper();
    }
    // For a key with a code and a name, Ctrl+Shift+K passes because of Ctrl, while Shift+K leaves
    // no bit of typingFree and ends in the warning, with recording still on.
    if ((modifiers & typingFree) && code && !name.isEmpty()) {
        // Stopping registers the old key again, so it has to come before apply, which then
        // replaces it.
        stopRecording();
        apply(KeyCombo{*code, modifiers, name});
        return true;
    }
    m_warning = tr("Hold Ctrl, Alt or Super with the key, so typing is not taken.");
    present();
    return true;
}

void SwitcherHotKeyRow::apply(const std::optional<KeyCombo>& combo) {
    // Emptied before registering, so that a failure signalled during the call is left to this
    // method and not to failedLate.
    m_before.reset();
    if (registerCombo(combo)) {
        // Taken before m_combo is overwritten: going from Ctrl+K to Alt+J leaves Ctrl+K here.
        m_before = m_combo;
        GlobalHotKey::save(combo);
        m_combo = combo;
        m_warning.reset();
        present();
        return;
    }
    // The reason is read before the stored key is registered again, which may change it.
    m_warning = failureText(combo);
    // The stored key works again; nothing is stored.
    registerCombo(GlobalHotKey::load());
    present();
}

void SwitcherHotKeyRow::failedLate() {
    // An empty outer optional means nothing to undo; an empty inner one means there was no key
    // before, and that is restored as well.
    if (!m_before || !m_backend.failure || m_backend.failure() == GlobalHotKey::Failure::none) return;
    // Emptied at once, so a further signal, even one raised by registering the old key below, does
    // not roll back twice.
    const std::optional<KeyCombo> before = *std::exchange(m_before, std::nullopt);
    // Worded while m_combo still is the refused chord, so the text names that one.
    m_warning = failureText(m_combo);
    GlobalHotKey::save(before);
    m_combo = before;
    registerCombo(before);
    present();
}

// A missing failure function counts as none, and none shares the last sentence with the remaining
// reasons.
QString SwitcherHotKeyRow::failureText(const std::optional<KeyCombo>& combo) const {
    const GlobalHotKey::Failure failure =
        m_backend.failure ? m_backend.failure() : GlobalHotKey::Failure::none;
    const QString name = combo ? combo->display() : tr("That key");
    if (failure == GlobalHotKey::Failure::unsupported)
        return tr("This desktop keeps global hotkeys to itself. Bind corvask --toggle-switcher in its "
                  "keyboard settings.");
    if (failure == GlobalHotKey::Failure::refused)
        return name + tr(" was not accepted by the desktop. Try another, or bind corvask --toggle-switcher "
                         "in its keyboard settings.");
    return name + tr(" is taken by another app. Try another.");
}

bool SwitcherHotKeyRow::eventFilter(QObject* watched, QEvent* event) {
    if (!m_recording) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key, so no shortcut of the program acts on it; its key press then comes here.
        event->accept();
        return true;
    }
    // The filter sees keys meant for any widget; returning true stops the key here, so it is
    // neither handled again nor typed into a field.
    if (event->type() == QEvent::KeyPress) return handleKey(*static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

// Without this the filter would go on swallowing the program's keys while the row is out of sight.
void SwitcherHotKeyRow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    stopRecording();
}

} // namespace corvask
