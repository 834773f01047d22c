// The "Port Status" page: one row per port of the active switch with its
// link, type, speed and duplex, flow control, bandwidth limits and trunk
// group. It only reads the switch, on every activation and on "Refresh".
//
// A refresh that fails keeps the rows the last complete one read from the
// same switch, greyed, and says beside them when they were read; for
// another switch the list stays empty.
#pragma once

#include "core/base/MacAddress.h"
#include "core/status/PortStatusRows.h"
#include "pages/SwitchPage.h"

#include <QTime>

#include <optional>

class CColorListCtrl;
class QLabel;
class QPushButton;

class CpropStatus_PortStatus : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropStatus_PortStatus(QWidget *parent = nullptr);

    CColorListCtrl *portList() const { return list_; }
    // "Read at 10:13:06; the last refresh failed", shown only beside old rows.
    static QString readAtText(const QTime &at);

protected:
    void onInitPage() override;
    // A failed read says "get register error" (the base reports it).
    RegisterStatus readSwitch(const SwitchContext &sw) override;

private:
    struct Reading {
        MacAddress mac;
        QList<PortStatusRow> rows;
        QTime at;
    };
    void showRows(const QList<PortStatusRow> &rows, bool old);

    CColorListCtrl *list_;
    QLabel *readAt_;
    QPushButton *refreshButton_;
    std::optional<Reading> last_; // of the last refresh that read every row
};
