#pragma once

#include "app/views/sheets/operation_sheet.h"

#include <QPointer>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;

namespace corvask {

class FolderChooser;
class Fact;
class SheetButtons;
class Spinner;

// Clones a remote repository into a new folder and opens it in its own window. Shown over the
// welcome window.
class CloneSheet : public QWidget {
    Q_OBJECT

  public:
    static constexpr int width = 480;
    using Opener = std::function<void(const QString& root)>;

    // Without an opener, the program's window opener opens the clone.
    // Without a chooser, the desktop's folder dialog asks.
    CloneSheet(SheetDismiss dismiss, FolderChooser* chooser = nullptr, Opener opener = nullptr,
               QWidget* parent = nullptr);
    ~CloneSheet() override;

    const QString& parentPath() const { return m_parentPath; }
    QString destination() const;
    // What stops the clone, checked against the disk each time.
    std::optional<QString> problem() const;
    const std::optional<QString>& failure() const { return m_failure; }
    bool cloning() const { return m_cloning; }

    QLineEdit* urlField() const { return m_url; }
    QLineEdit* intoField() const { return m_into; }
    QLineEdit* folderField() const { return m_name; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* cloneButton() const { return m_clone; }
    SheetButtons* buttons() const { return m_buttons; }
    // The fact line as shown now.
    FactLine fact() const;

    void chooseParent();
    void clone();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void update();
    QCoro::Task<> choosingParent();
    QCoro::Task<> cloning(QString url, QString destination);

    SheetDismiss m_dismiss;
    std::unique_ptr<FolderChooser> m_ownChooser;
    FolderChooser* m_chooser;
    Opener m_opener;
    QString m_parentPath;
    bool m_namedByHand = false;
    bool m_cloning = false;
    std::optional<QString> m_failure;
    QLineEdit* m_url;
    QLineEdit* m_into;
    QPushButton* m_choose;
    QLineEdit* m_name;
    Fact* m_fact;
    SheetButtons* m_buttons;
    Spinner* m_spinner;
    QPushButton* m_clone;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace corvask
