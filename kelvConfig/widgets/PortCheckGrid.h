// A group of port check boxes, "port1".."port24", "G1", "G2", with optional
// "All" and "None" buttons below them. The ticked boxes are a PortSet.
//
// On a 24-port switch the "G1" and "G2" boxes are disabled (setPortCount);
// they keep their ticks, so what the grid hands out may still hold them.
// Accessible names are the group's title followed by the box's or button's
// label ("Force Set High-Priority Port: port1").
#pragma once

#include "core/switch/PortSet.h"

#include <QGroupBox>

#include <array>

class QCheckBox;
class QPushButton;

class PortCheckGrid : public QGroupBox {
    Q_OBJECT
public:
    // How the boxes' object names end after the prefix.
    enum class BoxNames {
        ByLabel, // "port1".."port24", "G1", "G2"
        ByIndex, // the user port index, "0".."25"
    };
    // What "All" ticks and "None" clears.
    enum class AllTicks {
        SwitchPorts, // the boxes of the switch's ports: not G1, G2 on a 24-port switch
        EveryBox,    // all 26 boxes, the disabled ones too
    };
    struct Options {
        QString title;         // the group's caption
        QString boxNamePrefix; // object name of a box: the prefix, then as boxNames says
        BoxNames boxNames = BoxNames::ByLabel;
        int columns = 8;
        QString allButtonName; // object names of "All" and "None"; empty: no such buttons
        QString noneButtonName;
        AllTicks allTicks = AllTicks::SwitchPorts;
    };

    PortCheckGrid(const Options &options, QWidget *parent = nullptr);

    // "port1".."port24", "G1", "G2".
    static QString boxLabel(int userPort);

    // 24 disables "G1" and "G2"; any other count enables them.
    void setPortCount(int portCount);
    int portCount() const { return portCount_; }

    PortSet ports() const;
    void setPorts(const PortSet &ticked);
    // What "All" (ticked) and "None" do.
    void tickAll(bool ticked);

    QCheckBox *box(int userPort) const { return boxes_[size_t(userPort)]; }
    QPushButton *allButton() const { return all_; } // null without buttons
    QPushButton *noneButton() const { return none_; }

private:
    AllTicks allTicks_;
    int portCount_ = PortSet::MaxPorts;
    std::array<QCheckBox *, PortSet::MaxPorts> boxes_{};
    QPushButton *all_ = nullptr;
    QPushButton *none_ = nullptr;
};
