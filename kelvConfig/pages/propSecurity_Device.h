// The "Device Security" page: the ports through which the switch accepts
// management, and the switch's authentication key (editable only when the
// settings file's [APPLICATION] auth allows it). Reads the switch when first
// shown and when it becomes visible for another switch; a failed read
// leaves its controls as they were and shows nothing.
#pragma once

#include "core/config/DeviceSecurity.h"
#include "pages/SwitchPage.h"

#include <optional>

class PortCheckGrid;
class QLineEdit;

class CpropSecurity_Device : public SwitchPage {
    Q_OBJECT
public:
    explicit CpropSecurity_Device(QWidget *parent = nullptr);

    // Writes the masks and, when allowed, the key; then refreshes. Refuses a
    // key text that is not a number from 0 to 0xFFFF, and asks before masks
    // that leave no port to manage the switch through, or none to manage it
    // through from this workstation.
    void update();

    // The MAC of the workstation's adapter: a switch that names it as its
    // neighbour tells through which of its ports the program reaches it.
    void setWorkstationMac(const std::optional<MacAddress> &mac) { workstation_ = mac; }

protected:
    void onInitPage() override;
    RegisterStatus readSwitch(const SwitchContext &sw) override;

private:
    // The first port toward this workstation that `authorised` leaves out.
    std::optional<int> refusedWorkstationPort(const PortSet &authorised) const;

    QLineEdit *key_;
    PortCheckGrid *ports_;
    bool keyEditAllowed_ = false;
    std::optional<MacAddress> workstation_;
};

// Texts of the page's own messages.
namespace DeviceSecurityText {
QString badKey();
QString noManagementPort();
// `portLabel`: "port3", "G1".
QString workstationPortRefused(const QString &portLabel);
QString keyNotConfirmed();
// Under keyNotConfirmed(): which key to try if the switch took it, and where to enter it.
QString keyNotConfirmedHowTo(const MacAddress &mac, int newKey);
} // namespace DeviceSecurityText
