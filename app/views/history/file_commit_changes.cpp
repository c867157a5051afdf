#include "app/views/history/file_commit_changes.h"

#include "app/shell/caption_label.h"
#include "app/shell/font.h"
#include "app/shell/hairline.h"
#include "app/shell/minute_ticker.h"
#include "app/views/history/history_model.h"
#include "kit/history/relative_time.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvask {

namespace {

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A plain text in the tertiary ink, read at paint time so it follows the appearance.
CaptionLabel* dimLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new CaptionLabel(text, parent);
    label->setFont(Font::style(style));
    label->setColor(Color::inkTertiary);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

FileCommitChanges::FileCommitChanges(RepositoryModel& model, HistoryModel& history, QWidget* parent)
    : QWidget(parent), m_model(model), m_history(history), m_pages(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("fileCommitChanges"));

    auto* empty = dimLabel(tr("Pick a commit from the list."), TextStyle::body, this);
    empty->setObjectName(QStringLiteral("pickACommit"));
    empty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_pages->addWidget(empty);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(true);
    content->setBackgroundRole(QPalette::Base);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);

    auto* header = new QWidget(content);
    m_subject = plainLabel(header);
    m_subject->setObjectName(QStringLiteral("commitSubject"));
    QFont subjectFont = Font::style(TextStyle::callout);
    subjectFont.setWeight(QFont::DemiBold);
    m_subject->setFont(subjectFont);
    m_subject->setWordWrap(true);
    m_facts = dimLabel(QString(), TextStyle::caption, header);
    m_facts->setObjectName(QStringLiteral("commitFacts"));
    m_facts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* whole = new QPushButton(tr("Whole Commit"), header);
    whole->setObjectName(QStringLiteral("wholeCommit"));
    whole->setToolTip(tr("Show everything this commit changed"));
    connect(whole, &QPushButton::clicked, this, [this] {
        if (const std::optional<Commit> commit = m_history.selectedCommit())
            QCoro::Task<> closing = m_history.closeFile(commit);
    });
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(m_subject);
    texts->addWidget(m_facts);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->setSpacing(12);
    headerRow->addLayout(texts, 1);
    headerRow->addWidget(whole);
    list->addWidget(header);

    list->addWidget(new Hairline(content));

    m_loading = dimLabel(tr("Loading\u2026"), TextStyle::callout, content);
    m_loading->setContentsMargins(24, 24, 24, 24);
    list->addWidget(m_loading);
    m_files = new QVBoxLayout;
    m_files->setSpacing(0);
    list->addLayout(m_files);
    list->addStretch();
    scroll->setWidget(content);
    m_pages->addWidget(scroll);

    connect(&history, &HistoryModel::selectedCommitChanged, this, &FileCommitChanges::showCommit);
    connect(&history, &HistoryModel::diffChanged, this, &FileCommitChanges::showDiffs);
    connect(&history, &HistoryModel::isLoadingDiffChanged, this, &FileCommitChanges::showDiffs);
    connect(&MinuteTicker::shared(), &MinuteTicker::ticked, this, [this] { m_facts->setText(factsText()); });
    showCommit();
}

QString FileCommitChanges::factsText() const {
    const std::optional<Commit>& commit = m_history.selectedCommit();
    if (!commit) return {};
    QStringList parts = {commit->author};
    if (const std::optional<CommitAgent> agent = commit->agent())
        parts << (*agent == CommitAgent::claude ? QStringLiteral("\u2726 Claude Code")
                                                : QStringLiteral("</> Codex"));
    parts << RelativeTime::string(commit->date, MinuteTicker::shared().now(), QLocale())
          << commit->shortHash();
    return parts.join(QStringLiteral(" \u00b7 "));
}

void FileCommitChanges::showCommit() {
    const std::optional<Commit>& commit = m_history.selectedCommit();
    m_pages->setCurrentIndex(commit ? 1 : 0);
    if (!commit) return;
    m_subject->setText(commit->subject);
    m_facts->setText(factsText());
    showDiffs();
}

void FileCommitChanges::showDiffs() {
    m_loading->setVisible(m_history.isLoadingDiff());
    while (QLayoutItem* item = m_files->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const FileDiff& diff : m_history.fileDiff()) {
        auto* name = plainLabel(this);
        name->setText(diff.newPath);
        name->setFont(Font::codeSmall());
        name->setContentsMargins(16, 8, 16, 8);
        m_files->addWidget(name);
    }
}

} // namespace corvask
