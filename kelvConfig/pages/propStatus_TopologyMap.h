// The "Topology Map" page: the switches the library discovered and the links
// between them drawn as a tree from the top of the network downwards, the
// active switch highlighted. A click on a switch makes it the active switch;
// "Save picture..." writes the map as PNG or SVG.
//
// The map is read from the library again whenever the page becomes visible
// and after every discovery pass, keeping the user's zoom.
#pragma once

#include "core/base/MacAddress.h"
#include "pages/PropertyPage.h"

#include <functional>
#include <optional>

class TopologyView;

class CpropStatus_TopologyMap : public PropertyPage {
    Q_OBJECT
public:
    explicit CpropStatus_TopologyMap(QWidget *parent = nullptr);

    // Draws the library's switches and links again; nothing before the page
    // was first shown.
    void redraw();
    // "Update" and F5: a discovery pass (the Overview's refresh); the map
    // follows when the pass ends. Without one, the map is only redrawn.
    void setDiscoveryRequest(std::function<void()> request);
    // Makes a switch the active one, as its choice in the main window's selector does.
    void setActiveSwitchChooser(std::function<void(const MacAddress &mac)> choose);
    // The MAC of the workstation's adapter: when a switch names it as its
    // neighbour, the map hangs from it. None: from the top of the uplinks.
    void setWorkstationMac(const std::optional<MacAddress> &mac);
    void OnUpdate();
    // "Save picture...": asks for a file name and writes the map there.
    void OnSavePicture();

    TopologyView *view() const { return view_; }

protected:
    void onSetActive() override { redraw(); }
    void refreshByKey() override { OnUpdate(); }

private:
    TopologyView *view_;
    std::function<void()> requestDiscovery_;
    std::function<void(const MacAddress &)> chooseActiveSwitch_;
    std::optional<MacAddress> workstation_;
    QString lastPicture_;
};
