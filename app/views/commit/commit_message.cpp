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
#include "app/views/history/agent_label.h"
#include "app/views/history/ref_chip.h"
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

CommitMessage::CommitMessage(HistoryModel* history, const Commit& commit, CommitActions actions,
                             QWidget* parent)
    : QWidget(parent), m_history(history), m_commit(commit), m_actions(std::move(actions)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* block = new QVBoxLayout;
    block->setContentsMargins(20, 18, 20, 18);
    block->setSpacing(10);
    QFont subjectFont = QGuiApplication::font();
    subjectFont.setPixelSize(16);
    subjectFont.setWeight(QFont::DemiBold);
    auto* subject = selectable(new TokenLabel(commit.subject, Color::ink, subjectFont, this));
    subject->setObjectName(QStringLiteral("subject"));
    subject->setWordWrap(true);
    block->addWidget(subject);

    if (!commit.refs.isEmpty()) {
        QList<QWidget*> chips;
        for (const CommitRef& ref : commit.refs)
            chips.append(new RefChipView(ref, chipLength, this));
        QWidget* row = valueRow(4, chips, this);
        row->setObjectName(QStringLiteral("chips"));
        block->addWidget(row);
    }

    const QString body = displayBody(commit.body);
    if (!body.isEmpty()) {
        auto* text = selectable(
            new TokenLabel(spacedBody(body), Color::inkSecondary, Font::style(TextStyle::callout), this));
        text->setTextFormat(Qt::RichText);
        text->setObjectName(QStringLiteral("body"));
        text->setWordWrap(true);
        text->setMaximumWidth(bodyWidth);
        // As wide as the pane allows, up to its maximum, held left.
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(text, 1);
        row->addStretch(0);
        block->addLayout(row);
    }

    m_facts = new QGridLayout;
    m_facts->setContentsMargins(0, 4, 0, 0);
    m_facts->setHorizontalSpacing(16);
    m_facts->setVerticalSpacing(5);
    m_facts->setColumnStretch(1, 1);
    const auto fact = [this](int row, const QString& label, QWidget* value) {
        auto* name = new TokenLabel(label, Color::inkTertiary, caption(), this);
        m_facts->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_facts->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        return name;
    };

    auto* author = new TokenLabel(commit.author, Color::inkSecondary, caption(), this);
    author->setObjectName(QStringLiteral("author"));
    author->setToolTip(plainToolTip(commit.authorEmail));
    QList<QWidget*> authorItems{author};
    if (const std::optional<CommitAgent> agent = commit.agent()) {
        auto* chip = new TokenPanel(Color::chip, 9, this);
        auto* chipLayout = new QHBoxLayout(chip);
        chipLayout->setContentsMargins(7, 1, 7, 1);
        auto* label = new AgentLabelView(*agent, chip);
        label->setFont(caption());
        chipLayout->addWidget(label);
        authorItems.append(chip);
    }
    fact(authorRow, QStringLiteral("Author"), valueRow(6, authorItems, this));

    auto* date = new TokenLabel(dateText(commit.date), Color::inkSecondary, caption(), this);
    date->setObjectName(QStringLiteral("date"));
    auto* relative = new TertiaryTime(commit.date, this);
    relative->setFont(caption());
    fact(dateRow, QStringLiteral("Date"), valueRow(4, {date, relative}, this));

    // Cut in the middle in a narrow column; the button still copies all of it.
    auto* hash = new ElidedLabel(commit.hash, Color::inkSecondary, Font::codeSmall(), Qt::ElideMiddle, this);
    hash->setSelectable(true);
    hash->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hash->setMinimumWidth(1);
    hash->setObjectName(QStringLiteral("hash"));
    auto* copy = new QToolButton(this);
    copy->setObjectName(QStringLiteral("copyHash"));
    copy->setAutoRaise(true);
    copy->setIcon(Symbols::icon(QStringLiteral("doc.on.doc"), Color::inkSecondary, copy));
    copy->setIconSize(QSize(12, 12));
    copy->setToolTip(QStringLiteral("Copy the hash"));
    copy->setAccessibleName(QStringLiteral("Copy the hash"));
    copy->setCursor(Qt::PointingHandCursor);
    connect(copy, &QToolButton::clicked, this, [this] { m_actions.copy(m_commit); });
    fact(commitRow, QStringLiteral("Commit"), valueRow(4, {hash, copy}, this));

    QList<QWidget*> parents;
    if (commit.parents.isEmpty())
        parents.append(
            new TokenLabel(QStringLiteral("None, the first commit"), Color::inkTertiary, caption(), this));
    for (const QString& parent : commit.parents) {
        auto* link = new LinkButton(parent.left(7), this);
        link->setObjectName(QStringLiteral("parent"));
        link->setToolTip(QStringLiteral("Show the parent commit"));
        connect(link, &QPushButton::clicked, this, [this, parent] {
            if (m_history) m_history->showCommit(parent);
        });
        parents.append(link);
    }
    fact(parentRow, commit.parents.size() < 2 ? QStringLiteral("Parent") : QStringLiteral("Parents"),
         valueRow(8, parents, this));
    block->addLayout(m_facts);
    outer->addLayout(block);

    if (commit.isMerge()) {
        auto* box = new TokenPanel(Color::well, 8, this);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 8, 12, 8);
        auto* note = new TokenLabel(mergeNote(commit), Color::inkSecondary, caption(), box);
        note->setObjectName(QStringLiteral("mergeNote"));
        note->setWordWrap(true);
        boxLayout->addWidget(note);
        auto* around = new QVBoxLayout;
        around->setContentsMargins(20, 0, 20, 12);
        around->addWidget(box);
        outer->addLayout(around);
    }

    showSignature();
    if (history) connect(history, &HistoryModel::signatureChanged, this, &CommitMessage::showSignature);
}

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

QString CommitMessage::unwrapParagraph(const QString& paragraph) {
    const QStringList lines = paragraph.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        if (line.startsWith(QLatin1Char('-')) || line.startsWith(QLatin1Char('*')) ||
            line.startsWith(QLatin1Char(' ')))
            return paragraph;
    QString joined = paragraph;
    return joined.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString CommitMessage::displayBody(const QString& body) {
    QStringList kept;
    for (const QString& line : body.split(QLatin1Char('\n'))) {
        const QString lower = line.toLower();
        if (lower.startsWith(QLatin1String("co-authored-by:")) ||
            lower.startsWith(QLatin1String("signed-off-by:")))
            continue;
        kept.append(line);
    }
    QStringList paragraphs = kept.join(QLatin1Char('\n')).split(QStringLiteral("\n\n"));
    for (QString& paragraph : paragraphs)
        paragraph = unwrapParagraph(paragraph);
    return paragraphs.join(QStringLiteral("\n\n")).trimmed();
}

QString CommitMessage::mergeNote(const Commit& commit) {
    return QStringLiteral("A merge. The diff below compares it with its first parent, %1.")
        .arg(commit.parents.value(0).left(7));
}

QString CommitMessage::dateText(const QDateTime& date) {
    return DateText::abbreviated(date.toLocalTime(), QLocale());
}

int CommitMessage::heightForWidth(int width) const {
    return layout()->heightForWidth(width);
}

void CommitMessage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::canvas, this));
}

} // namespace corvask
