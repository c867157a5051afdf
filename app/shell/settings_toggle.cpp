#include "app/shell/settings_toggle.h"

#include "app/model/preferences.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace corvask {

namespace {

// A check box whose text wraps: Qt's own keeps its text on one line, too wide for the window.
// Clicking the text toggles the box, as it would on a plain check box.
class TogglingLabel : public QLabel {
  public:
    TogglingLabel(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), m_box(box) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        setBuddy(box);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_box->click();
    }

  private:
    QCheckBox* m_box;
};

} // namespace

QWidget* settingsToggle(const QString& objectName, const QString& text, TogglePreference preference,
                        QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* box = new QCheckBox(row);
    box->setObjectName(objectName);
    box->setAccessibleName(text);
    Preferences& preferences = Preferences::shared();
    box->setChecked((preferences.*preference.get)());
    QObject::connect(box, &QCheckBox::toggled, box,
                     [&preferences, preference](bool on) { (preferences.*preference.set)(on); });
    QObject::connect(&preferences, preference.changed, box,
                     [box, &preferences, preference] { box->setChecked((preferences.*preference.get)()); });
    auto* label = new TogglingLabel(text, box, row);
    // The box sits centred on the first line of the text.
    const int offset = box->sizeHint().height() - label->fontMetrics().lineSpacing();
    label->setContentsMargins(0, qMax(0, offset / 2), 0, 0);
    auto* boxColumn = new QVBoxLayout;
    boxColumn->setContentsMargins(0, qMax(0, -offset / 2), 0, 0);
    boxColumn->addWidget(box);
    boxColumn->addStretch();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(row->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
    layout->addLayout(boxColumn);
    layout->addWidget(label, 1);
    return row;
}

} // namespace corvask
