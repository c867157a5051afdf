#pragma once

#include "kit/terminalstyle/terminal_style.h"
#include "kit/terminalstyle/terminal_style_source.h"

#include <QFont>
#include <QObject>

#include <exception>
#include <functional>
#include <optional>
#include <variant>

namespace corvask {

// The one look of every terminal: the chosen style source, the style loaded from it, the text of the last
// failed load and the user's change to the font size. The source and the size change are preferences,
// followed wherever they are set. Lives on the main thread; every property notifies only when it
// really changes.
class TerminalLook : public QObject {
    Q_OBJECT
  public:
    // A loaded style (none for the program's own colours) or the error that stopped the load.
    using LoadResult = std::variant<std::optional<TerminalStyle>, std::exception_ptr>;
    // Runs a load away from the main thread (on the pool unless told).
    using BackgroundRunner = std::function<void(std::function<void()> work)>;

    static constexpr double defaultSize = 12;
    static constexpr double minimumSize = 9;
    static constexpr double maximumSize = 36;

    // The look of the application, made (and loaded) on first use.
    static TerminalLook& shared();

    // Reads the stored source and size change, then reloads.
    explicit TerminalLook(BackgroundRunner runInBackground = {}, QObject* parent = nullptr);

    const TerminalStyleSource& source() const { return m_source; }
    const std::optional<TerminalStyle>& style() const { return m_style; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    double sizeDelta() const { return m_sizeDelta; }

    // Loads the source's style again in the background, where only the outcome of the latest reload
    // is applied; the own colours need no load and apply at once.
    void reload();
    void apply(const LoadResult& result);
    // Makes it the source, stores it, resets the size change and reloads, even when it is the same.
    void setSource(const TerminalStyleSource& source);
    void setSizeDelta(double delta);

    // The style's size within 9-36, 12 without one.
    double baseSize() const;
    // Base size plus the size change, within 9-36.
    double fontSize() const;
    // The style's font when it is fixed-pitch, else the system's fixed font; in pixels.
    QFont font() const;
    // The style's colours, or the built-in ones, for a dark or light appearance.
    TerminalColors colors(bool dark) const;

    // The sentence the user sees for a failed load.
    static QString errorMessage(const std::exception_ptr& error);

  Q_SIGNALS:
    void sourceChanged();
    void styleChanged();
    void loadErrorChanged();
    void sizeDeltaChanged();

  private:
    void followSource();
    void setStyle(std::optional<TerminalStyle> style);
    void setLoadError(std::optional<QString> error);

    TerminalStyleSource m_source;
    std::optional<TerminalStyle> m_style;
    std::optional<QString> m_loadError;
    double m_sizeDelta = 0;
    long long m_loadGeneration = 0;
    BackgroundRunner m_runInBackground;
};

} // namespace corvask
