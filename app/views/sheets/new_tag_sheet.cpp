/*
 * Collects a tag's name, message and push choice, and enables Create only for a name that is new
 * and that git accepts. Each edit of the name runs checkName, which asks the repository through
 * preview and gets its answer later, and then update, which sets the warning and the button from
 * what is known so far. The two are tied by m_checking, the name last asked about, and m_checked,
 * the name last answered. Changes of the refs or of the working state run update alone, as neither
 * alters what git accepts.
 */
#include "app/views/sheets/new_tag_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/history_model.h"
#include "app/model/worktree_state.h"
#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/key_chords.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/fact.h"
#include "kit/history/spaces.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace corvask {

namespace {

constexpr int fewestMessageLines = 2;
constexpr int mostMessageLines = 5;

} // namespace

NewTagSheet::NewTagSheet(RepositoryState& model, const HistoryModel& history, QString start,
                         const QString& label, SheetDismiss dismiss, QWidget* parent)
    : ConfirmationSheet(tr("New tag at %1").arg(label), std::move(dismiss), parent), m_model(model),
      m_history(history), m_start(std::move(start)),
      m_heading(new ElidedLabel(title(), Color::ink, titleLabel()->font(), Qt::ElideMiddle)),
      m_name(new QLineEdit), m_warning(new Fact(QStringLiteral("exclamationmark.triangle"), {}, true)),
      m_message(new QPlainTextEdit), m_push(new QCheckBox(tr("Push to origin"))),
      m_create(buttons()->addAction(tr("Create Tag"))), m_rows(new QFormLayout) {
    setObjectName(QStringLiteral("newTagSheet"));
    // One line, cut in the middle, in place of the wrapping title.
    titleLabel()->hide();
    m_heading->setObjectName(QStringLiteral("sheetHeading"));
    addItem(m_heading);

    m_name->setFont(Font::monospaced(Font::style(TextStyle::body).pixelSize()));
    m_name->setPlaceholderText(QStringLiteral("v0.1.2"));
    m_message->setPlaceholderText(tr("Optional. With one, the tag records who made it and when."));
    m_message->setTabChangesFocus(true);
    // Return is a new line in the message; the commit box's chord creates, as it commits there.
    m_message->installEventFilter(this);
    auto* form = new QWidget;
    form->setLayout(m_rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_rows->addRow(tr("Name"), m_name);
    m_rows->addRow(QString(), m_warning);
    m_rows->addRow(tr("Message"), m_message);
    m_rows->addRow(QString(), m_push);
    addItem(form);
    buttons()->setDefaultAction(m_create);

    // checkName goes first so that the check is under way; update then already blocks Create,
    // because m_checked still holds the earlier name.
    connect(m_name, &QLineEdit::textChanged, this, [this] {
        checkName();
        update();
    });
    connect(m_message, &QPlainTextEdit::textChanged, this, &NewTagSheet::fitMessage);
    // A tag that appears or goes while the sheet is open changes whether the name is taken.
    connect(&history, &HistoryModel::refsChanged, this, &NewTagSheet::update);
    connect(this, &ConfirmationSheet::workingChanged, this, &NewTagSheet::update);
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (!m_create->isEnabled()) return;
        closeAfter(m_model, [&] {
            return BranchOperations::of(m_model).createTag(trimmedName(), m_start, m_message->toPlainText(),
                                                           m_push->isChecked());
        });
    });
    // The signals above report changes only, so the first height and button state are set here.
    fitMessage();
    checkName();
    update();
}

bool NewTagSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_message && event->type() == QEvent::KeyPress &&
        KeyChords::sendsMessage(static_cast<QKeyEvent*>(event)->keyCombination())) {
        // click does nothing on a disabled button, so the chord obeys the same conditions as the
        // mouse. The event is consumed either way and never reaches the text.
        m_create->click();
        return true;
    }
    return ConfirmationSheet::eventFilter(watched, event);
}

const Fact* NewTagSheet::warning() const {
    // The Fact exists for the sheet's whole life; the visibility of its row tells whether it
    // applies.
    return m_rows->isRowVisible(m_warning) ? m_warning : nullptr;
}

bool NewTagSheet::nameExists() const {
    const QString name = trimmedName();
    // Refs of other kinds are passed over, so a branch of the same name does not block the tag.
    for (const BranchRef& ref : m_history.refs())
        if (ref.kind == BranchRef::Kind::tag && ref.name == name) return true;
    return false;
}

QString NewTagSheet::trimmedName() const {
    return trimmedSpaces(m_name->text()).toString();
}

// Starts a check only when the trimmed name differs from the one last asked about. At first both
// are empty, so an untouched sheet asks nothing, and a change that trimming removes starts no
// second check.
void NewTagSheet::checkName() {
    const QString name = trimmedName();
    if (name == m_checking) return;
    m_checking = name;
    // The job holds its own copies of the repository and the name, so it does not read the
    // widgets.
    preview([repository = Repository(WorktreeState::of(m_model).selectedPath()),
             name] { return repository.isValidTagName(name); },
            [this, name](bool valid) {
                // With "v1" and then "v2" typed, m_checking is "v2", and a late answer for "v1"
                // stops here instead of setting the validity of "v2".
                if (name != m_checking) return;
                m_nameIsValid = valid;
                m_checked = name;
                update();
            });
}

void NewTagSheet::update() {
    const QString name = trimmedName();
    const bool exists = nameExists();
    // A taken name is reported first, so only one of the two warnings shows at a time.
    if (exists)
        m_warning->set(QStringLiteral("exclamationmark.triangle"),
                       tr("A tag named %1 already exists.").arg(name), true);
    else if (!name.isEmpty() && !m_nameIsValid)
        m_warning->set(QStringLiteral("exclamationmark.triangle"),
                       tr("git does not accept %1 as a tag name.").arg(name), true);
    m_rows->setRowVisible(m_warning, exists || (!name.isEmpty() && !m_nameIsValid));
    // Only a check of this very name lets it through; an answer about the name before does not.
    m_create->setEnabled(!working() && !name.isEmpty() && !exists && m_nameIsValid && m_checked == name);
}

// Lets the field grow with its text between the two limits: 1 line gives the height of 2, 4 lines
// give 4, and 9 lines give 5, after which the text scrolls.
void NewTagSheet::fitMessage() {
    const int lines =
        qBound(fewestMessageLines, int(m_message->document()->size().height()), mostMessageLines);
    // The document of a QPlainTextEdit gives its height in lines, not pixels, so it is multiplied
    // by the line spacing here.
    const int text = lines * m_message->fontMetrics().lineSpacing();
    const int margins = int(2 * m_message->document()->documentMargin()) + 2 * m_message->frameWidth();
    m_message->setFixedHeight(text + margins + 2);
}

} // namespace corvask
