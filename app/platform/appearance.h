#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPalette>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>

class QDBusPendingCallWatcher;
class QDBusVariant;

namespace corvask {

// Light or dark: the desktop portal's "org.freedesktop.appearance" "color-scheme" (1 prefers dark,
// 2 prefers light, followed through its change signal), and where the portal is missing or has no
// preference, the lightness of the system palette's window colour.
class Appearance : public QObject {
    Q_OBJECT

  public:
    explicit Appearance(const QDBusConnection& bus, QObject* parent = nullptr);

    // The process-wide one, on the session bus; made on first use on the main thread.
    static Appearance& shared();

    // Waits at most `timeout` for the portal's first answer, so that a program starting on a dark
    // desktop shows its first window dark; an answer that comes later still counts. For start-up
    // only: it runs a local event loop.
    void awaitAnswer(std::chrono::milliseconds timeout);

    bool isDark() const;
    // The portal's last answer; absent until it answered, or when there is no portal.
    std::optional<uint> colorScheme() const { return m_colorScheme; }

    // Sets the application palette without taking it for the system's (our palette is made from
    // the appearance, so reading it back would only echo it).
    void setApplicationPalette(const QPalette& palette);

  Q_SIGNALS:
    // isDark() changed.
    void changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

  private:
    void update(const std::function<void()>& change);

    QPointer<QDBusPendingCallWatcher> m_firstRead;
    std::optional<uint> m_colorScheme;
    bool m_paletteIsDark = false;
    bool m_settingPalette = false;
};

} // namespace corvask
