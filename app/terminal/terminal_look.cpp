/*
 * Keeps the terminal style in step with the stored preferences and derives font, size and colours
 * from it on request. A changed source leads to reload(), which loads through the background
 * runner and queues the outcome back to the application's thread for apply(). A generation number
 * ties each outcome to its reload, so a late one cannot replace a newer choice.
 */
#include "app/terminal/terminal_look.h"

#include "app/model/git_pool.h"
#include "app/model/preferences.h"
#include "app/terminal/terminal_font.h"
#include "kit/error.h"
#include "kit/terminalstyle/terminal_settings_error.h"

#include <QCoreApplication>
#include <QPointer>

#include <cmath>

namespace corvask {

namespace {

double clampedSize(double size) {
    return std::clamp(size, TerminalLook::minimumSize, TerminalLook::maximumSize);
}

// Runs on the runner's thread, so a failure is returned as a value; apply() turns it into text on
// the application's thread.
TerminalLook::LoadResult load(const TerminalStyleSource& source) {
    try {
        return TerminalStyleSource::load(source);
    } catch (...) {
        return std::current_exception();
    }
}

void runDetached(std::function<void()> work) {
    gitPool().start(std::move(work));
}

} // namespace

// Never deleted, so no destructor runs while the program's statics are being torn down.
TerminalLook& TerminalLook::shared() {
    static TerminalLook* look = new TerminalLook();
    return *look;
}

TerminalLook::TerminalLook(BackgroundRunner runner, QObject* parent)
    : QObject(parent), m_source(Preferences::shared().terminalStyleSource()),
      m_sizeDelta(Preferences::shared().terminalFontSizeDelta()),
      m_runInBackground(runner ? std::move(runner) : BackgroundRunner(runDetached)) {
    // The stored choice is the look's, wherever it was made.
    connect(&Preferences::shared(), &Preferences::terminalStyleSourceChanged, this,
            &TerminalLook::followSource);
    connect(&Preferences::shared(), &Preferences::terminalFontSizeDeltaChanged, this, [this] {
        m_sizeDelta = Preferences::shared().terminalFontSizeDelta();
        Q_EMIT sizeDeltaChanged();
    });
    reload();
}

// The comparison also stops the signal that setSource() causes itself from starting a second load.
void TerminalLook::followSource() {
    const TerminalStyleSource source = Preferences::shared().terminalStyleSource();
    if (m_source == source) return;
    m_source = source;
    Q_EMIT sourceChanged();
    reload();
}

void TerminalLook::reload() {
    // Counted up for the own colours too: if load 4 is still running when they are chosen, the
    // count becomes 5 and the outcome of 4 is dropped.
    const long long generation = ++m_loadGeneration;
    // The own colours need no file; every other source reads files (and WezTerm runs a program), so
    // it loads on the pool and its outcome comes back queued.
    if (m_source.kind == TerminalStyleSource::Kind::corvask) {
        apply(std::optional<TerminalStyle>());
        return;
    }
    // The look may be destroyed during the load, so the pointer is tested only in the queued call.
    // The source is copied because m_source may change meanwhile.
    QPointer<TerminalLook> self(this);
    m_runInBackground([self, generation, source = m_source] {
        const LoadResult result = load(source);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, result] {
                if (self && self->m_loadGeneration == generation) self->apply(result);
            },
            Qt::QueuedConnection);
    });
}

void TerminalLook::apply(const LoadResult& result) {
    if (const auto* style = std::get_if<std::optional<TerminalStyle>>(&result)) {
        setStyle(*style);
        setLoadError(std::nullopt);
    } else {
        // A failed load does not keep the previous style: the built-in colours and default size
        // apply until a load succeeds.
        setStyle(std::nullopt);
        setLoadError(errorMessage(std::get<std::exception_ptr>(result)));
    }
}

void TerminalLook::setSource(const TerminalStyleSource& source) {
    if (m_source != source) {
        m_source = source;
        Q_EMIT sourceChanged();
    }
    // Taken already, so followSource leaves this look alone.
    Preferences::shared().setTerminalStyleSource(source);
    setSizeDelta(0);
    reload();
}

// Only stores the value; m_sizeDelta follows through the preference's signal, connected in the
// constructor.
void TerminalLook::setSizeDelta(double delta) {
    Preferences::shared().setTerminalFontSizeDelta(delta);
}

double TerminalLook::baseSize() const {
    // Tested before clamping, since NaN would pass through std::clamp unchanged.
    if (!m_style || !m_style->fontSize || !std::isfinite(*m_style->fontSize)) return defaultSize;
    return clampedSize(*m_style->fontSize);
}

// The change is added to the clamped base: a style size of 40 with a change of -2 gives 36 - 2 =
// 34.
double TerminalLook::fontSize() const {
    return clampedSize(baseSize() + m_sizeDelta);
}

QFont TerminalLook::font() const {
    return TerminalFont::resolve(m_style ? m_style->fontFamily : std::nullopt,
                                 static_cast<int>(std::lround(fontSize())));
}

TerminalColors TerminalLook::colors(bool dark) const {
    return m_style ? m_style->resolvedColors(dark) : TerminalColors::defaults(dark);
}

// `error` must not be null, as rethrowing a null pointer is undefined.
QString TerminalLook::errorMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TerminalSettingsError& settingsError) {
        const QString& text = settingsError.text();
        if (settingsError.kind() == TerminalSettingsError::Kind::profileNotFound)
            return QStringLiteral("The profile \"%1\" is gone.").arg(text);
        // Takes both halves of a surrogate pair, so upper-casing never splits a character: "no
        // access" becomes "No access."
        const qsizetype first = text.isEmpty() ? 0 : text.at(0).isHighSurrogate() ? 2 : 1;
        return text.left(first).toUpper() + text.mid(first) + QLatin1Char('.');
    } catch (const Error& other) {
        return other.errorDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

// Within apply(), slots of styleChanged still see the previous load error, which is set
// afterwards.
void TerminalLook::setStyle(std::optional<TerminalStyle> style) {
    if (m_style == style) return;
    m_style = std::move(style);
    Q_EMIT styleChanged();
}

void TerminalLook::setLoadError(std::optional<QString> error) {
    if (m_loadError == error) return;
    m_loadError = std::move(error);
    Q_EMIT loadErrorChanged();
}

} // namespace corvask
