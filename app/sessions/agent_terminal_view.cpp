#include "app/sessions/agent_terminal_view.h"

#include "app/ui/key_chords.h"
#include "kit/git/shell_path.h"

#include <QInputMethodEvent>
#include <QMimeData>
#include <QUrl>

namespace corvask {

AgentTerminalView::AgentTerminalView(TerminalEmulator* emulator, std::shared_ptr<PromptDraft> draft,
                                     QWidget* parent)
    : TerminalView(emulator, parent), m_draft(draft ? std::move(draft) : std::make_shared<PromptDraft>()),
      m_counted(emulator) {
    setClaimedKeys(&KeyChords::isProgramChord);
    // A bracketed paste adds its characters; every other chunk was counted as its key went by.
    if (emulator)
        emulator->setWriteHook([this](const QByteArray& chunk) {
            std::lock_guard guard(m_draft->lock);
            m_draft->length = DraftTracker::pastedCharacters(chunk, m_draft->length);
        });
    setPasteConverter(&AgentTerminalView::pastedPaths);
    connect(this, &TerminalView::compositionStarted, this, [this] {
        std::lock_guard guard(m_draft->lock);
        m_draft->length -= m_draft->lastTyped;
        m_draft->lastTyped = 0;
    });
    connect(this, &TerminalView::compositionCommitted, this, [this](const QString& text) {
        std::lock_guard guard(m_draft->lock);
        m_draft->length += DraftTracker::characterCount(text);
        m_draft->lastTyped = 0;
    });
    connect(this, &TerminalView::focused, this, [this] {
        if (onFocus) onFocus();
    });
}

AgentTerminalView::~AgentTerminalView() {
    if (m_counted) m_counted->setWriteHook({}); // the hook goes with the view; the draft stays with its owner
}

void AgentTerminalView::noteKeystroke(const DraftTracker::Keystroke& keystroke) {
    const bool answered = onAnswerKey && answers(keystroke) && onAnswerKey();
    std::lock_guard guard(m_draft->lock);
    if (answered) {
        m_draft->lastTyped = 0; // the key went to the question: the prompt holds what it held
        return;
    }
    const int next = DraftTracker::apply(keystroke, m_draft->length);
    m_draft->lastTyped = std::max(0, next - m_draft->length);
    m_draft->length = next;
}

bool AgentTerminalView::answers(const DraftTracker::Keystroke& keystroke) {
    if (keystroke.control || keystroke.option || keystroke.command || keystroke.composing) return false;
    if (keystroke.isReturn) return !keystroke.shift;
    const QString& characters = keystroke.characters;
    return characters.size() == 1 && characters.at(0) >= QLatin1Char('0') &&
           characters.at(0) <= QLatin1Char('9');
}

void AgentTerminalView::keyPressEvent(QKeyEvent* event) {
    TerminalView::keyPressEvent(event);
    // An input method keeps the first key of a composition to itself, so a composition that starts later
    // must not take back a key that was delivered.
    std::lock_guard guard(m_draft->lock);
    m_draft->lastTyped = 0;
}

void AgentTerminalView::inputMethodEvent(QInputMethodEvent* event) {
    // Text an input method commits without composing never passed the key monitor as a key press.
    const bool direct = !hasMarkedText() && !event->commitString().isEmpty();
    if (direct) {
        std::lock_guard guard(m_draft->lock);
        m_draft->length += DraftTracker::characterCount(event->commitString());
        m_draft->lastTyped = 0;
    }
    TerminalView::inputMethodEvent(event);
}

QString AgentTerminalView::pastedPaths(const QMimeData& data) {
    // Only a clipboard of files becomes their paths; with a web address among them the ordinary
    // paste keeps every one.
    QStringList paths;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) return {};
        paths << ShellPath::quoted(url.toLocalFile());
    }
    return paths.join(QLatin1Char(' '));
}

TerminalViewColors AgentTerminalView::viewColors(const TerminalColors& colors) {
    auto color = [](const RGB& rgb) { return QColor(rgb.red, rgb.green, rgb.blue); };
    TerminalViewColors result;
    result.background = color(colors.background);
    result.foreground = color(colors.foreground);
    result.cursor = color(colors.cursor);
    result.selection = color(colors.selection);
    for (size_t i = 0; i < colors.ansi.size(); ++i) {
        const RGB& rgb = colors.ansi[i];
        result.ansi[i] = QColor::fromRgba64(rgb.red * 257, rgb.green * 257, rgb.blue * 257);
    }
    return result;
}

void AgentTerminalView::applyColors(const TerminalColors& colors) {
    if (m_appliedColors == colors) return;
    m_appliedColors = colors;
    // The view tells the program whether the background is dark, if it asked to be told.
    TerminalView::applyColors(viewColors(colors));
}

void AgentTerminalView::reportSchemeAgain() {
    if (TerminalEmulator* terminal = emulator(); terminal && terminal->schemeReportsEnabled())
        terminal->reportScheme();
}

void AgentTerminalView::showEvent(QShowEvent* event) {
    TerminalView::showEvent(event);
    if (window() == m_schemeWindow) return;
    m_schemeWindow = window();
    reportSchemeAgain();
}

void AgentTerminalView::changeEvent(QEvent* event) {
    TerminalView::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) reportSchemeAgain();
}

} // namespace corvask
