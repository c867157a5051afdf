/*
 * Builds a settings page whose controls are bound both ways to the shared Preferences object. They
 * start from the stored values, write a user's change through a setter, and listen to the matching
 * change signal so that a change made elsewhere shows here too. Since a write can come back as a
 * signal, the controls wired by hand rely on an equal value raising nothing further. The text
 * field at the bottom also sizes itself: its edits and its layout's size signal both lead to
 * fitAddendum().
 */
#include "app/shell/general_settings_view.h"

#include "app/model/preferences.h"
#include "app/shell/settings_toggle.h"
#include "app/ui/caption_label.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvask {

namespace {

constexpr int addendumMaximumLines = 4;

} // namespace

GeneralSettingsView::GeneralSettingsView(QWidget* parent)
    : QWidget(parent), m_addendum(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("generalSettings"));
    // `width` is the class constant, 520, which hides QWidget::width(); sizeHint() measures with
    // the same number.
    setFixedWidth(width);
    Preferences& preferences = Preferences::shared();

    auto* form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);

    auto* editor = new QComboBox(this);
    editor->setObjectName(QStringLiteral("externalEditor"));
    // The row's data holds the raw value that is stored and looked up; the display name is only
    // for reading.
    for (const ExternalEditor& each : ExternalEditor::allCases())
        editor->addItem(each.displayName(), each.rawValue());
    // An unknown stored name selects nothing.
    auto showEditor = [editor] {
        // findData() gives -1 for a name no row carries, and setCurrentIndex(-1) clears the
        // selection.
        editor->setCurrentIndex(editor->findData(Preferences::shared().externalEditorName()));
    };
    showEditor();
    connect(&preferences, &Preferences::externalEditorChanged, editor, showEditor);
    // activated fires only when the user picks a row, so showEditor() moving the selection never
    // writes the preference back.
    connect(editor, &QComboBox::activated, this, [editor](int index) {
        if (const auto chosen = ExternalEditor::fromRawValue(editor->itemData(index).toString()))
            Preferences::shared().setExternalEditor(*chosen);
    });
    // The stretch takes the spare width; placed directly in the form, the combo box would grow
    // across the whole field column.
    auto* editorRow = new QHBoxLayout;
    editorRow->addWidget(editor);
    editorRow->addStretch();
    form->addRow(tr("Open files in"), editorRow);
    form->addRow(QString(),
                 new CaptionLabel(tr("Editors other than the default app open through their command "
                                     "line tool (code, cursor, zed, subl), found on your login "
                                     "shell's PATH."),
                                  this));

    // The getter, setter and change signal have to belong to the same preference, or the box would
    // show one setting and store another.
    form->addRow(QString(), settingsToggle(QStringLiteral("splitDiff"),
                                           tr("Prefer side-by-side diffs when the window is wide enough"),
                                           {&Preferences::splitDiff, &Preferences::setSplitDiff,
                                            &Preferences::splitDiffChanged},
                                           this));

    auto* collapse = new QSpinBox(this);
    collapse->setObjectName(QStringLiteral("collapseLines"));
    // The range comes before the value, because a spin box clamps to its current range: under the
    // default 0 to 99, a stored 500 would become 99.
    collapse->setRange(collapseMinimum, collapseMaximum);
    collapse->setSingleStep(collapseStep);
    collapse->setValue(preferences.collapseLines());
    // Typed digits are stored when the field is left or Return is pressed, not one keystroke at a time.
    collapse->setKeyboardTracking(false);
    // Connected after the first setValue(), so filling the box while the page is built stores
    // nothing.
    connect(collapse, &QSpinBox::valueChanged, this,
            [](int lines) { Preferences::shared().setCollapseLines(lines); });
    // This does not loop: setValue() with the number already shown emits no valueChanged.
    connect(&preferences, &Preferences::collapseLinesChanged, collapse,
            [collapse] { collapse->setValue(Preferences::shared().collapseLines()); });
    auto* collapseRow = new QHBoxLayout;
    collapseRow->addWidget(new QLabel(tr("Collapse files with more than"), this));
    collapseRow->addWidget(collapse);
    collapseRow->addWidget(new QLabel(tr("lines"), this));
    collapseRow->addStretch();
    form->addRow(QString(), collapseRow);

    form->addRow(QString(),
                 settingsToggle(QStringLiteral("notifyAgents"),
                                tr("Notify me when an agent finishes or needs permission while corvask is in "
                                   "the background"),
                                {&Preferences::notifyAgents, &Preferences::setNotifyAgents,
                                 &Preferences::notifyAgentsChanged},
                                this));
    form->addRow(QString(),
                 settingsToggle(QStringLiteral("openReviewOnFinish"),
                                tr("Open the review when an agent finishes"),
                                {&Preferences::openReviewOnFinish, &Preferences::setOpenReviewOnFinish,
                                 &Preferences::openReviewOnFinishChanged},
                                this));

    m_addendum->setObjectName(QStringLiteral("requestAddendum"));
    m_addendum->setPlaceholderText(tr("e.g., Run the tests when you are done."));
    // Tab moves on to the next control instead of typing a tab character into the request text.
    m_addendum->setTabChangesFocus(true);
    m_addendum->setPlainText(preferences.requestAddendum());
    // The width follows the form while the height is left to fitAddendum().
    m_addendum->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Unlike the line count, this text is stored at every edit, so there is no unsaved state to
    // lose when the page closes.
    connect(m_addendum, &QPlainTextEdit::textChanged, this, [this] {
        Preferences::shared().setRequestAddendum(m_addendum->toPlainText());
        fitAddendum();
    });
    connect(&preferences, &Preferences::requestAddendumChanged, this, [this] {
        // Rewriting the text would move the cursor of the one typing it.
        const QString text = Preferences::shared().requestAddendum();
        if (m_addendum->toPlainText() != text) m_addendum->setPlainText(text);
    });
    // Covers wrapping that changes without an edit, as when the field gets its real width and one
    // long line becomes three.
    connect(m_addendum->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GeneralSettingsView::fitAddendum);
    form->addRow(tr("Add to every request"), m_addendum);
    form->addRow(QString(),
                 new CaptionLabel(tr("Sent with the review notes each time they go to an agent."), this));
    // The first text was set before the signals were connected, so its height is fitted here.
    fitAddendum();
}

// One to four lines tall, following the wrapped text; longer text scrolls.
void GeneralSettingsView::fitAddendum() {
    // The plain-text layout measures its document in lines.
    const int textLines = int(m_addendum->document()->documentLayout()->documentSize().height());
    // An empty text still gets one line. Six wrapped lines give 4 here, and the scroll bar policy
    // below lets the rest be scrolled to.
    const int lines = qBound(1, textLines, addendumMaximumLines);
    // While the field grows with its text, a scroll bar would only show a pixel of slack.
    m_addendum->setVerticalScrollBarPolicy(textLines > addendumMaximumLines ? Qt::ScrollBarAsNeeded
                                                                            : Qt::ScrollBarAlwaysOff);
    const QMargins margins = m_addendum->contentsMargins();
    // The document margin counts twice, for top and bottom. With a line spacing of 17, a document
    // margin of 4 and contents margins of 1, three lines make 3 * 17 + 8 + 2 = 61 pixels.
    const int height = lines * m_addendum->fontMetrics().lineSpacing() +
                       int(2 * m_addendum->document()->documentMargin()) + margins.top() + margins.bottom();
    // Resizing can set off another layout pass and lead back here, so an unchanged height is left
    // alone. The minimum is checked too, since the field may have the right height by chance
    // without being fixed to it.
    if (m_addendum->height() != height || m_addendum->minimumHeight() != height)
        m_addendum->setFixedHeight(height);
}

QSize GeneralSettingsView::sizeHint() const {
    return {GeneralSettingsView::width, layout()->heightForWidth(GeneralSettingsView::width)};
}

} // namespace corvask
