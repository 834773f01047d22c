#include "widgets/PortCheckGrid.h"

#include "widgets/AccessibleNames.h"
#include "widgets/NamedButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int FastPorts = 24;

QString boxObjectName(const PortCheckGrid::Options &options, int u) {
    const QString suffix =
        options.boxNames == PortCheckGrid::BoxNames::ByIndex ? QString::number(u) : PortCheckGrid::boxLabel(u);
    return options.boxNamePrefix + suffix;
}

} // namespace

PortCheckGrid::PortCheckGrid(const Options &options, QWidget *parent)
    : QGroupBox(options.title, parent), allTicks_(options.allTicks) {
    const QString group = accessibleNameOfLabel(options.title);
    const auto accessibleName = [&group](const QString &label) {
        return group.isEmpty() ? label : group + QStringLiteral(": ") + label;
    };
    setAccessibleName(group);

    const int columns = std::max(1, options.columns);
    auto *grid = new QGridLayout;
    for (int u = 0; u < PortSet::MaxPorts; ++u) {
        auto *box = new QCheckBox(boxLabel(u), this);
        box->setObjectName(boxObjectName(options, u));
        box->setAccessibleName(accessibleName(boxLabel(u)));
        grid->addWidget(box, u / columns, u % columns);
        boxes_[size_t(u)] = box;
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);

    if (options.allButtonName.isEmpty())
        return;
    all_ = namedButton(QStringLiteral("All"), options.allButtonName, this);
    none_ = namedButton(QStringLiteral("None"), options.noneButtonName, this);
    all_->setAccessibleName(accessibleName(all_->text()));
    none_->setAccessibleName(accessibleName(none_->text()));
    connect(all_, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none_, &QPushButton::clicked, this, [this] { tickAll(false); });
    layout->addLayout(buttonRow({all_, none_}));
}

QString PortCheckGrid::boxLabel(int userPort) {
    return userPort < FastPorts ? QStringLiteral("port%1").arg(userPort + 1)
                                : QStringLiteral("G%1").arg(userPort - FastPorts + 1);
}

void PortCheckGrid::setPortCount(int portCount) {
    portCount_ = portCount;
    const PortSet usable = PortSet::allPorts(portCount);
    for (int u = FastPorts; u < PortSet::MaxPorts; ++u)
        boxes_[size_t(u)]->setEnabled(usable.contains(u));
}

PortSet PortCheckGrid::ports() const {
    PortSet ticked;
    for (int u = 0; u < PortSet::MaxPorts; ++u)
        ticked.set(u, boxes_[size_t(u)]->isChecked());
    return ticked;
}

void PortCheckGrid::setPorts(const PortSet &ticked) {
    for (int u = 0; u < PortSet::MaxPorts; ++u)
        boxes_[size_t(u)]->setChecked(ticked.contains(u));
}

void PortCheckGrid::tickAll(bool ticked) {
    const PortSet scope =
        allTicks_ == AllTicks::EveryBox ? PortSet::allPorts(PortSet::MaxPorts) : PortSet::allPorts(portCount_);
    for (int u = 0; u < PortSet::MaxPorts; ++u)
        if (scope.contains(u))
            boxes_[size_t(u)]->setChecked(ticked);
}
