#pragma once

#include <QObject>

namespace corvask {

// Whether the history pane shows the branches column: one user default ("historyShowsBranches",
// on at first) shared live by every window's pane.
class ShowsBranchesSetting : public QObject {
    Q_OBJECT

  public:
    static ShowsBranchesSetting& shared();

    bool value() const;
    void setValue(bool shows);

  Q_SIGNALS:
    void changed(bool shows);

  private:
    ShowsBranchesSetting() = default;
};

} // namespace corvask
