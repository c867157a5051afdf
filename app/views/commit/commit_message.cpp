/*
 * Shows a commit's message and facts as a widget that is built once and then refilled for other
 * commits. The constructor lays out the fixed parts with empty labels and calls setCommit, which
 * stores the commit and lets one step per part compare, reuse, add or delete widgets. Parts that
 * not every commit has (chips, body, agent, signature, merge note) exist only while needed, and a
 * final step shows whatever was added. The signature is read from the history model instead of the
 * commit, so it is also refreshed on the model's signal. Static helpers prepare the texts.
 */
#include "app/views/commit/commit_message.h"

#include "app/model/history_model.h"
#include "app/ui/elided_label.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/relative_time_text.h"
#include "app/ui/symbols.h"
#include "app/ui/token_label.h"
#include "app/ui/token_panel.h"
#include "app/views/commit/signature_label.h"
#include "app/views/common/agent_label.h"
#include "app/views/common/ref_chip.h"
#include "kit/history/date_text.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

constexpr int chipLength = 40;
constexpr int bodyWidth = 640;
constexpr int bodyLineSpacing = 3;

// The values are row numbers in the facts grid. The signature's row stays free until showSignature
// fills it, so a late signature lands between the hash and the parents without moving either.
enum FactRow { authorRow, dateRow, commitRow, signatureRow, parentRow };

QFont caption() {
    return Font::style(TextStyle::caption);
}

TokenLabel* selectable(TokenLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

// The body as rich text, only to give its lines their extra spacing (QLabel has no setting for it):
// one paragraph per line, so a copied selection keeps its line breaks.
QString spacedBody(const QString& body) {
    const QString paragraph =
        QStringLiteral("<p style=\"%1margin-top:0px; margin-bottom:0px; white-space:pre-wrap; "
                       "line-height:%2px; -qt-line-height-type:line-distance;\">%3</p>");
    QString html;
    // The line's text goes in with the last arg() call, because an earlier one would let a "%2" or
    // "%3" in the message be taken for a placeholder. It is escaped so that "<" in a message shows
    // as text and not as markup. An empty line is marked as an empty paragraph with a break in it,
    // which keeps it as a line of its own.
    for (const QString& line : body.split(QLatin1Char('\n')))
        html += line.isEmpty() ? paragraph.arg(QStringLiteral("-qt-paragraph-type:empty; "))
                                     .arg(bodyLineSpacing)
                                     .arg(QStringLiteral("<br />"))
                               : paragraph.arg(QString()).arg(bodyLineSpacing).arg(line.toHtmlEscaped());
    return html;
}

// A row of items, vertically centred, `spacing` apart, held left.
QWidget* valueRow(int spacing, const QList<QWidget*>& items, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items)
        layout->addWidget(item, 0, Qt::AlignVCenter);
    // The stretch is the last item, and widgets put in later have to go before it, by index, to
    // stay at the left.
    layout->addStretch();
    return row;
}

// The relative date takes its colour from the palette; kept in step with the appearance.
class TertiaryTime : public RelativeTimeText {
  public:
    using RelativeTimeText::RelativeTimeText;

  protected:
    void paintEvent(QPaintEvent* event) override {
        const QColor wanted = Tokens::color(Color::inkTertiary, this);
        // Setting a palette asks for another paint, so it is done just when the colour differs;
        // the second pass finds the wanted colour and leaves it alone.
        if (palette().color(QPalette::WindowText) != wanted) {
            QPalette colors = palette();
            colors.setColor(QPalette::WindowText, wanted);
            setPalette(colors);
        }
        RelativeTimeText::paintEvent(event);
    }
};

// A link-style button: accent text, no chrome.
class LinkButton : public QPushButton {
  public:
    LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFont(Font::codeSmall());
    }
    // Follows the text alone, without the style's button padding, so that the link lines up with
    // the plain labels around it. paintEvent draws no frame that would need more.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 2};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont font = this->font();
        font.setUnderline(underMouse());
        painter.setFont(font);
        painter.setPen(Tokens::color(Color::accent, this));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

// The history may be null: the parent links then do nothing and no signature is shown. Every label
// and layout that setCommit touches has to exist before it is called at the end.
CommitMessage::CommitMessage(HistoryModel* history, const Commit& commit, CommitActions actions,
                             QWidget* parent)
    : QWidget(parent), m_history(history), m_actions(std::move(actions)) {
    // It fills itself whole: the diff view under it leaves its rows out instead of filling them twice.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_block = new QVBoxLayout;
    m_block->setContentsMargins(20, 18, 20, 18);
    m_block->setSpacing(10);
    QFont subjectFont = QGuiApplication::font();
    subjectFont.setPixelSize(16);
    subjectFont.setWeight(QFont::DemiBold);
    m_subject = selectable(new TokenLabel(QString(), Color::ink, subjectFont, this));
    m_subject->setObjectName(QStringLiteral("subject"));
    m_subject->setWordWrap(true);
    m_block->addWidget(m_subject);
    // As wide as the pane allows, up to its maximum, held left.
    m_bodyRow = new QHBoxLayout;
    m_bodyRow->setSpacing(0);
    m_block->addLayout(m_bodyRow);

    m_facts = new QGridLayout;
    m_facts->setContentsMargins(0, 4, 0, 0);
    m_facts->setHorizontalSpacing(16);
    m_facts->setVerticalSpacing(5);
    m_facts->setColumnStretch(1, 1);
    // Adds one caption and value to the grid and hands back the caption, which matters just for
    // the parents: theirs changes between singular and plural.
    const auto fact = [this](int row, const QString& label, QWidget* value) {
        auto* name = new TokenLabel(label, Color::inkTertiary, caption(), this);
        m_facts->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_facts->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        return name;
    };

    m_author = new TokenLabel(QString(), Color::inkSecondary, caption(), this);
    m_author->setObjectName(QStringLiteral("author"));
    QWidget* authorValue = valueRow(6, {m_author}, this);
    // The cast holds because valueRow gives its widget a QHBoxLayout. The layout is kept so that
    // the agent chip can be inserted later.
    m_authorItems = static_cast<QHBoxLayout*>(authorValue->layout());
    fact(authorRow, QStringLiteral("Author"), authorValue);

    m_date = new TokenLabel(QString(), Color::inkSecondary, caption(), this);
    m_date->setObjectName(QStringLiteral("date"));
    m_relative = new TertiaryTime(QDateTime(), this);
    m_relative->setFont(caption());
    fact(dateRow, QStringLiteral("Date"), valueRow(4, {m_date, m_relative}, this));

    // Cut in the middle in a narrow column; the button still copies all of it.
    m_hash = new ElidedLabel(QString(), Color::inkSecondary, Font::codeSmall(), Qt::ElideMiddle, this);
    m_hash->setSelectable(true);
    m_hash->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets the label shrink almost to nothing, so a full hash does not dictate the width of the
    // pane.
    m_hash->setMinimumWidth(1);
    m_hash->setObjectName(QStringLiteral("hash"));
    auto* copy = new QToolButton(this);
    copy->setObjectName(QStringLiteral("copyHash"));
    copy->setAutoRaise(true);
    copy->setIcon(Symbols::icon(QStringLiteral("doc.on.doc"), Color::inkSecondary, copy));
    copy->setIconSize(QSize(12, 12));
    copy->setToolTip(QStringLiteral("Copy the hash"));
    copy->setAccessibleName(QStringLiteral("Copy the hash"));
    copy->setCursor(Qt::PointingHandCursor);
    // Reads m_commit at the time of the click, so the button needs no new connection when another
    // commit is set.
    connect(copy, &QToolButton::clicked, this, [this] { m_actions.copy(m_commit); });
    fact(commitRow, QStringLiteral("Commit"), valueRow(4, {m_hash, copy}, this));

    QWidget* parentsRow = valueRow(8, {}, this);
    m_parentItems = static_cast<QHBoxLayout*>(parentsRow->layout());
    m_parentsName = fact(parentRow, QString(), parentsRow);
    m_block->addLayout(m_facts);
    outer->addLayout(m_block);
    // Holds the merge note outside the block, with margins of its own that are zero while there is
    // no note.
    m_around = new QVBoxLayout;
    m_around->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_around);

    setCommit(commit);
    // Connected with this widget as the context, so the connection ends with it. A signature can
    // come after the commit is already on screen, and its new labels then have to be shown as
    // well.
    if (history)
        connect(history, &HistoryModel::signatureChanged, this, [this] {
            showSignature();
            showAddedParts();
        });
}

// Can be called again and again with other commits; each step must therefore also undo what the
// last commit left behind.
void CommitMessage::setCommit(const Commit& commit) {
    // The new commit is stored first, since the steps below read m_commit; the old one is kept to
    // tell what changed. On the first call the old one is a default commit.
    const Commit old = std::exchange(m_commit, commit);
    m_subject->setText(commit.subject);
    showChips(old);
    showBody();
    m_author->setText(commit.author);
    m_author->setToolTip(plainToolTip(commit.authorEmail));
    // The test for an empty text covers the first call, when the commit's date may equal that of
    // the default commit and the label has still not been filled.
    showAgent();
    // Formatting a date reads the time zone: done again only for another date.
    if (commit.date != old.date || m_date->text().isEmpty()) m_date->setText(dateText(commit.date));
    m_relative->setDate(commit.date);
    m_hash->setText(commit.hash);
    showParents();
    showMergeNote();
    showSignature();
    // Has to come last, after the steps that may have added widgets.
    showAddedParts();
}

void CommitMessage::showChips(const Commit& old) {
    // Chips already there are kept when the refs are the same. Without a chip row the function
    // goes on even for equal refs, and stops below if there are none.
    if (m_chips && old.refs == m_commit.refs) return;
    delete m_chips;
    m_chips = nullptr;
    if (m_commit.refs.isEmpty()) return;
    QList<QWidget*> chips;
    for (const CommitRef& ref : m_commit.refs)
        chips.append(new RefChipView(ref, chipLength, this));
    m_chips = valueRow(4, chips, this);
    m_chips->setObjectName(QStringLiteral("chips"));
    // Index 1 is the place between the subject, which is item 0, and the body row.
    m_block->insertWidget(1, m_chips);
}

void CommitMessage::showBody() {
    const QString body = displayBody(m_commit.body);
    // Can be empty even when the commit has a body, for instance one made up of a single
    // "Signed-off-by:" line, since displayBody drops those.
    if (body.isEmpty()) {
        delete m_body;
        m_body = nullptr;
        return;
    }
    if (!m_body) {
        m_body =
            selectable(new TokenLabel(QString(), Color::inkSecondary, Font::style(TextStyle::callout), this));
        m_body->setTextFormat(Qt::RichText);
        m_body->setObjectName(QStringLiteral("body"));
        m_body->setWordWrap(true);
        // The label takes the row's stretch and grows with the pane, but stops at 640 pixels and
        // wraps there.
        m_body->setMaximumWidth(bodyWidth);
        m_bodyRow->addWidget(m_body, 1);
        m_bodyRow->addStretch(0);
    }
    m_body->setText(spacedBody(body));
}

void CommitMessage::showAgent() {
    const std::optional<CommitAgent> agent = m_commit.agent();
    // The chip depends on nothing but the agent, so it stays as it is when the next commit has the
    // same one, or again none.
    if (agent == m_agent) return;
    m_agent = agent;
    delete m_agentChip;
    m_agentChip = nullptr;
    if (!agent) return;
    auto* chip = new TokenPanel(Color::chip, 9, this);
    auto* chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(7, 1, 7, 1);
    auto* label = new AgentLabelView(*agent, chip);
    label->setFont(caption());
    chipLayout->addWidget(label);
    // Before the row's closing stretch.
    m_authorItems->insertWidget(1, chip, 0, Qt::AlignVCenter);
    m_agentChip = chip;
}

void CommitMessage::showParents() {
    m_parentsName->setText(m_commit.parents.size() < 2 ? QStringLiteral("Parent")
                                                       : QStringLiteral("Parents"));
    // True only when the note's presence does not fit the commit: it is missing for a commit
    // without parents, or left over for one that has some. Otherwise nothing is touched.
    if (m_commit.parents.isEmpty() != bool(m_noParent)) {
        delete m_noParent;
        m_noParent = nullptr;
        if (m_commit.parents.isEmpty()) {
            m_noParent =
                new TokenLabel(QStringLiteral("None, the first commit"), Color::inkTertiary, caption(), this);
            m_parentItems->insertWidget(0, m_noParent, 0, Qt::AlignVCenter);
        }
    }
    // Links are reused by position, and only the difference is deleted or created. Going from a
    // merge with two parents to a plain commit deletes the second link and gives the first a new
    // text.
    while (m_parentLinks.size() > m_commit.parents.size())
        delete m_parentLinks.takeLast();
    while (m_parentLinks.size() < m_commit.parents.size()) {
        // The link keeps its position, not a hash: the click looks up whatever parent the current
        // commit has there. The bounds test covers a position the current commit does not have.
        const qsizetype index = m_parentLinks.size();
        auto* link = new LinkButton(QString(), this);
        link->setObjectName(QStringLiteral("parent"));
        link->setToolTip(QStringLiteral("Show the parent commit"));
        connect(link, &QPushButton::clicked, this, [this, index] {
            if (m_history && index < m_commit.parents.size())
                m_history->showCommit(m_commit.parents.at(index));
        });
        // The note is gone by now if there are parents, so a link's position in the list is also
        // its place in the row, ahead of the closing stretch.
        m_parentItems->insertWidget(int(index), link, 0, Qt::AlignVCenter);
        m_parentLinks.append(link);
    }
    // Both lists have the same length here, which makes the lookup by index below valid.
    for (qsizetype index = 0; index < m_parentLinks.size(); ++index) {
        QPushButton* link = m_parentLinks.at(index);
        const QString text = m_commit.parents.at(index).left(7);
        if (link->text() == text) continue;
        link->setText(text);
        link->updateGeometry();
    }
}

void CommitMessage::showMergeNote() {
    if (!m_commit.isMerge()) {
        // The note is a child of the box and is deleted with it, so its pointer is only cleared.
        // The margins go back to zero, or an empty band of 12 pixels would stay under the facts.
        delete m_mergeBox;
        m_mergeBox = nullptr;
        m_mergeNote = nullptr;
        m_around->setContentsMargins(0, 0, 0, 0);
        return;
    }
    m_around->setContentsMargins(20, 0, 20, 12);
    // From one merge to the next the box stays and just its text changes.
    if (!m_mergeBox) {
        m_mergeBox = new TokenPanel(Color::well, 8, this);
        auto* boxLayout = new QVBoxLayout(m_mergeBox);
        boxLayout->setContentsMargins(12, 8, 12, 8);
        m_mergeNote = new TokenLabel(QString(), Color::inkSecondary, caption(), m_mergeBox);
        m_mergeNote->setObjectName(QStringLiteral("mergeNote"));
        m_mergeNote->setWordWrap(true);
        boxLayout->addWidget(m_mergeNote);
        m_around->addWidget(m_mergeBox);
    }
    m_mergeNote->setText(mergeNote(m_commit));
}

// Makes both labels anew each time instead of comparing. When the model holds no signature, for
// example because it has not come yet, the row is left empty until the signal calls this again.
void CommitMessage::showSignature() {
    delete m_signatureLabel;
    delete m_signatureValue;
    m_signatureLabel = nullptr;
    m_signatureValue = nullptr;
    if (!m_history || !m_history->signature()) return;
    m_signatureLabel = new TokenLabel(QStringLiteral("Signature"), Color::inkTertiary, caption(), this);
    auto* value = new SignatureLabel(*m_history->signature(), this);
    value->setObjectName(QStringLiteral("signature"));
    value->setFont(caption());
    m_signatureValue = value;
    m_facts->addWidget(m_signatureLabel, signatureRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_facts->addWidget(m_signatureValue, signatureRow, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

// Looks through children at every depth. A widget that was explicitly shown or hidden before is
// passed over, so a part hidden on purpose stays hidden and repeated calls touch just the new
// ones; windows are passed over too.
void CommitMessage::showAddedParts() {
    // On screen, a layout shows a part added to it only on a later turn, after the message has been
    // measured without it: till it is measured again, the message is painted squeezed into the last
    // commit's height.
    for (QWidget* part : findChildren<QWidget*>())
        if (!part->isWindow() && !part->testAttribute(Qt::WA_WState_ExplicitShowHide)) part->show();
}

// Joins lines that were wrapped by hand, so that the label can wrap them to its own width: "Fix
// the\nleak" becomes "Fix the leak". One line starting with "-", "*" or a space marks a list or an
// indented block, and then the whole paragraph keeps its breaks, including its ordinary lines.
QString CommitMessage::unwrapParagraph(const QString& paragraph) {
    const QStringList lines = paragraph.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (line.startsWith(QLatin1Char('-')) || line.startsWith(QLatin1Char('*')) ||
            line.startsWith(QLatin1Char(' ')))
            return paragraph;
    QString joined = paragraph;
    return joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Drops the two kinds of trailer lines wherever they stand and in any letter case, then unwraps
// each paragraph by itself. "Fix the\nleak\n\nSigned-off-by: ..." loses its last line, the newline
// left at the end turns into a space, and the final trim takes that off, leaving "Fix the leak".
QString CommitMessage::displayBody(const QString& body) {
    QStringList kept;
    for (const QString& line : body.split(QLatin1Char('\n'))) {
        const QString lower = line.toLower();
        if (lower.startsWith(QLatin1String("co-authored-by:")) ||
            lower.startsWith(QLatin1String("signed-off-by:")))
            continue;
        kept.append(line);
    }
    // Has to run after the trailers are gone, or a trailer directly under a paragraph would be
    // joined into its text and no longer be found at the start of a line.
    QStringList paragraphs = kept.join(QLatin1Char('\n')).split(QStringLiteral("\n\n"));
    for (QString& paragraph : paragraphs)
        paragraph = unwrapParagraph(paragraph);
    return paragraphs.join(QStringLiteral("\n\n")).trimmed();
}

QString CommitMessage::mergeNote(const Commit& commit) {
    // value(0) gives an empty string for a commit without parents, where at(0) would fail.
    return QStringLiteral("A merge. The diff below compares it with its first parent, %1.")
        .arg(commit.parents.value(0).left(7));
}

QString CommitMessage::dateText(const QDateTime& date) {
    // Shown in the reader's time zone and locale, not in the zone the date was recorded with.
    return DateText::abbreviated(date.toLocalTime(), QLocale());
}

// The subject and the body wrap, so the height depends on the width. The layout is asked directly,
// which counts the parts it holds at that moment.
int CommitMessage::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

// Has to cover the whole widget: with WA_OpaquePaintEvent set, Qt clears nothing beforehand, and a
// spot left out would keep old pixels.
void CommitMessage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::canvas, this));
}

} // namespace corvask
