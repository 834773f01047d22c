#include "pages/propStatus_TopologyMap.h"

#include "core/files/Settings.h"
#include "core/program/TopologyReading.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/NamedButton.h"
#include "widgets/ScenePicture.h"
#include "widgets/TopologyView.h"
#include "widgets/WaitCursor.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

CpropStatus_TopologyMap::CpropStatus_TopologyMap(QWidget *parent)
    : PropertyPage(QStringLiteral("Topology Map"), parent), view_(new TopologyView(this)) {
    setObjectName(QStringLiteral("topologyMapPage"));
    QPushButton *update = namedButton(QStringLiteral("Update"), QStringLiteral("topologyUpdate"), this);
    QPushButton *zoomIn = namedButton(QStringLiteral("Zoom in"), QStringLiteral("topologyZoomIn"), this);
    QPushButton *zoomOut = namedButton(QStringLiteral("Zoom out"), QStringLiteral("topologyZoomOut"), this);
    QPushButton *fit = namedButton(QStringLiteral("Fit to window"), QStringLiteral("topologyFit"), this);
    QPushButton *save = namedButton(QStringLiteral("Save picture..."), QStringLiteral("topologySavePicture"), this);
    connect(update, &QPushButton::clicked, this, &CpropStatus_TopologyMap::OnUpdate);
    connect(zoomIn, &QPushButton::clicked, view_, &TopologyView::zoomIn);
    connect(zoomOut, &QPushButton::clicked, view_, &TopologyView::zoomOut);
    connect(fit, &QPushButton::clicked, view_, &TopologyView::fitToView);
    connect(save, &QPushButton::clicked, this, &CpropStatus_TopologyMap::OnSavePicture);
    connect(view_, &TopologyView::switchClicked, this, [this](const MacAddress &mac) {
        if (chooseActiveSwitch_)
            chooseActiveSwitch_(mac);
    });

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {zoomIn, zoomOut, fit})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(update);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(buttons);
}

void CpropStatus_TopologyMap::setDiscoveryRequest(std::function<void()> request) {
    requestDiscovery_ = std::move(request);
}

void CpropStatus_TopologyMap::setActiveSwitchChooser(std::function<void(const MacAddress &)> choose) {
    chooseActiveSwitch_ = std::move(choose);
}

void CpropStatus_TopologyMap::setWorkstationMac(const std::optional<MacAddress> &mac) {
    workstation_ = mac;
    redraw();
}

void CpropStatus_TopologyMap::redraw() {
    if (isInitialised())
        view_->showNetwork(readTopologyGraph(library()), activeSwitchMac(), workstation_);
}

void CpropStatus_TopologyMap::OnUpdate() {
    if (requestDiscovery_)
        requestDiscovery_();
    else
        redraw();
}

void CpropStatus_TopologyMap::OnSavePicture() {
    const QString start =
        lastPicture_.isEmpty() ? QDir(AppPaths::dialogFolder()).filePath(QStringLiteral("topology.png")) : lastPicture_;
    QString path = chooseSaveFileName(this, QStringLiteral("Save picture"), start,
                                      QStringLiteral("PNG image (*.png);;SVG image (*.svg)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    if (!isScenePictureName(path)) {
        showMessageBox(QStringLiteral("The map can be saved as a PNG or an SVG picture: choose a name ending in "
                                      ".png or .svg instead of %1.")
                           .arg(QDir::toNativeSeparators(path)),
                       QStringLiteral("warning"), QMessageBox::Warning, QMessageBox::Ok, this);
        return;
    }
    lastPicture_ = path;
    QString problem;
    {
        WaitCursor wait;
        problem = saveScenePicture(*view_->scene(), path);
    }
    if (!problem.isEmpty())
        showMessageBox(QStringLiteral("The picture was not saved: %1 cannot be written (%2).")
                           .arg(QDir::toNativeSeparators(path), problem),
                       QStringLiteral("error"), QMessageBox::Warning, QMessageBox::Ok, this);
}
