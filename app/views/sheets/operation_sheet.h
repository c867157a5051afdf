#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>

class QPushButton;
class QVBoxLayout;

namespace corvask {
class RepositoryState;
}

namespace corvask {

class Fact;
class SheetButtons;
class TokenLabel;
using SheetDismiss = std::function<void()>;

// What one fact line says, before it is shown.
struct FactLine {
    QString symbol;
    QString text;
    bool warning = false;
    friend bool operator==(const FactLine&, const FactLine&) = default;
};

// The common frame of a confirmation sheet: one leading-aligned stack whose content the sheet
// builds anew from its state on every render, so texts, facts and buttons always match it. Forms
// that hold typed text keep their fields and only render what follows from them.
class OperationSheet : public QWidget {
    Q_OBJECT

  public:
    explicit OperationSheet(SheetDismiss dismiss, QWidget* parent = nullptr, int spacing = 12);

    // The button row of the last render.
    SheetButtons* buttons() const { return m_buttons; }
    // The facts shown now, top to bottom.
    QList<Fact*> facts() const;
    // The enabled or disabled action button with the title, if it shows.
    QPushButton* action(const QString& title) const;

  protected:
    // Renders again whenever the agents of the model's worktrees change state.
    void followAgents(RepositoryState* model);
    // Builds the content into the stack; the last item should be the button row.
    virtual void build(QVBoxLayout* stack) = 0;
    void render();
    void dismiss() const;
    const SheetDismiss& dismissAction() const { return m_dismiss; }

    // Pieces of the stack.
    TokenLabel* addTitle(QVBoxLayout* stack, const QString& text);
    TokenLabel* addText(QVBoxLayout* stack, const QString& text);
    Fact* addFact(QVBoxLayout* stack, const QString& symbol, const QString& text, bool warning = false);
    void addFacts(QVBoxLayout* stack, const QList<FactLine>& lines);
    void addSpinner(QVBoxLayout* stack);
    SheetButtons* addButtons(QVBoxLayout* stack);
    // A column of radio buttons, one a choice, the current one on; turning one on calls `pick` with it.
    template <typename Choice>
    void addChoices(QVBoxLayout* stack, const QList<std::pair<Choice, QString>>& choices, Choice current,
                    const std::function<void(Choice)>& pick) {
        QStringList titles;
        int checked = -1;
        for (const auto& [choice, title] : choices) {
            if (choice == current) checked = int(titles.size());
            titles << title;
        }
        addChoices(stack, titles, checked, [choices, pick](int index) { pick(choices[index].first); });
    }
    void addChoices(QVBoxLayout* stack, const QStringList& titles, int checked,
                    const std::function<void(int)>& pick);
    // The operation's button and its "Ask Agent" one, both off while working. When the operation looks
    // quiet (no conflicts expected, no agent at work) it stands last and takes Return; otherwise the
    // agent does.
    void addRunAndAsk(SheetButtons* row, const QString& run, const QString& ask, const QString& askTip,
                      bool quiet, bool working, const std::function<void()>& onRun,
                      const std::function<void()>& onAsk);

  private:
    SheetDismiss m_dismiss;
    QVBoxLayout* m_outer;
    QWidget* m_content = nullptr;
    SheetButtons* m_buttons = nullptr;
    int m_spacing;
};

} // namespace corvask
