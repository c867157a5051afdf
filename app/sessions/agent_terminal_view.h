#pragma once

#include "app/sessions/prompt_draft.h"
#include "app/terminal/terminal_view.h"
#include "kit/review/draft_tracker.h"
#include "kit/terminalstyle/terminal_colors.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace corvask {

// The terminal view of every session. It counts what is typed or pasted into the prompt in the session's
// draft, so a request is never typed over it; reports interrupt keys and clicks to its session; pastes
// copied files as shell-quoted paths; and applies the look's colours. It is handed the session's emulator,
// which it does not own, and counts the emulator's writes while it lives.
class AgentTerminalView : public TerminalView {
    Q_OBJECT
  public:
    // Counts into the given draft (a session's), or into one of its own.
    explicit AgentTerminalView(TerminalEmulator* emulator, std::shared_ptr<PromptDraft> draft = nullptr,
                               QWidget* parent = nullptr);
    ~AgentTerminalView() override;

    // Set by the session. The key monitor calls onInterruptKey for Escape and Control-C; the view calls
    // onAnswerKey for Return and the digits, the keys that answer an agent's question, which answers
    // whether one was asked (the key then is not counted as typed), and onFocus when the mouse is
    // pressed in it.
    std::function<void()> onInterruptKey;
    std::function<bool()> onAnswerKey;
    std::function<void()> onFocus;

    PromptDraft& draft() const { return *m_draft; }

    // The key monitor's count step for a key press bound for this view, before the view receives it.
    void noteKeystroke(const DraftTracker::Keystroke& keystroke);

    // Applies background, foreground, caret, selection and ANSI colours and the light-or-dark report;
    // nothing when they equal the ones applied last.
    void applyColors(const TerminalColors& colors);
    const std::optional<TerminalColors>& appliedColors() const { return m_appliedColors; }

    // Copied files as shell-quoted paths joined by spaces; empty when the clipboard holds no file.
    static QString pastedPaths(const QMimeData& data);
    static TerminalViewColors viewColors(const TerminalColors& colors);
    // Return or a digit, unmodified: a key that answers a question.
    static bool answers(const DraftTracker::Keystroke& keystroke);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void reportSchemeAgain();

    std::shared_ptr<PromptDraft> m_draft;
    QPointer<TerminalEmulator> m_counted; // the emulator whose writes this view counts
    std::optional<TerminalColors> m_appliedColors;
    QPointer<QWidget> m_schemeWindow; // the window the scheme was last reported for
};

} // namespace corvask
