#pragma once

#include "app/sessions/global_hot_key.h"
#include "app/sessions/key_combo.h"

#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QPushButton;

namespace corvask {

class CaptionLabel;

// The settings row that records, clears or resets the switcher's hot key. A recorded chord is
// stored only once the desktop has accepted it; a refused one leaves the stored key working.
class SwitcherHotKeyRow : public QWidget {
    Q_OBJECT

  public:
    explicit SwitcherHotKeyRow(QWidget* parent = nullptr);
    ~SwitcherHotKeyRow() override;

    // How a chord reaches the desktop; tests put in their own. It answers whether the chord is
    // now the hot key, and when not, why.
    struct Backend {
        std::function<bool(const std::optional<KeyCombo>&)> registerCombo;
        std::function<GlobalHotKey::Failure()> failure;
    };
    void setBackend(Backend backend) { m_backend = std::move(backend); }

    const std::optional<KeyCombo>& combo() const { return m_combo; }
    bool recording() const { return m_recording; }
    const std::optional<QString>& warning() const { return m_warning; }

    void startRecording();
    // Every key reaches the row while it records; true when the row took it.
    bool handleKey(const QKeyEvent& key);
    void stopRecording();
    void apply(const std::optional<KeyCombo>& combo);
    // The desktop refused the chord just stored after all (the portal answers later): the row says
    // so and the key stored before comes back.
    void failedLate();

    // What the row shows now.
    QPushButton* recorder() const { return m_recorder; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* useButton() const { return m_use; }
    QString caption() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void present();
    bool registerCombo(const std::optional<KeyCombo>& combo);
    QString failureText(const std::optional<KeyCombo>& combo) const;

    Backend m_backend;
    std::optional<KeyCombo> m_combo;
    bool m_recording = false;
    std::optional<QString> m_warning;
    // What was stored before the last chord the row applied, while the desktop may still refuse it.
    std::optional<std::optional<KeyCombo>> m_before;
    bool m_monitoring = false;

    QPushButton* m_recorder;
    QPushButton* m_clear;
    QPushButton* m_use;
    CaptionLabel* m_caption;
};

} // namespace corvask
