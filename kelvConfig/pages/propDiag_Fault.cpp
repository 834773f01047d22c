#include "pages/propDiag_Fault.h"

#include "core/diag/FaultInformation.h"
#include "widgets/AccessibleNames.h"
#include "widgets/NamedButton.h"
#include "widgets/PortCheckGrid.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Keeps the user's clicks and keys from check boxes that show a finding.
class ShowOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return true;
        default: return QObject::eventFilter(watched, event);
        }
    }
};

QLineEdit *resultField(const QString &objectName, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setReadOnly(true);
    return field;
}

// A labelled row whose input is named by its label.
void addNamedRow(QFormLayout *form, const QString &label, QWidget *input) {
    auto *text = new QLabel(label, input->parentWidget());
    nameInputByLabel(input, text);
    form->addRow(text, input);
}

} // namespace

CpropDiag_Fault::CpropDiag_Fault(QWidget *parent)
    : SwitchPage(QStringLiteral("Fault Information"), RefreshPolicy::WhenSwitchChanged, parent),
      trunkTest_(resultField(QStringLiteral("trunkPortFaultTest"), this)),
      loopTest_(resultField(QStringLiteral("networkLoopFaultTest"), this)),
      gigaPhy1_(resultField(QStringLiteral("gigaPhy1"), this)),
      gigaPhy2_(resultField(QStringLiteral("gigaPhy2"), this)), warnings_(new QListWidget(this)) {
    setObjectName(QStringLiteral("faultInformationPage"));
    warnings_->setObjectName(QStringLiteral("trunkGroupWarnings"));
    warnings_->setSelectionMode(QAbstractItemView::NoSelection);

    PortCheckGrid::Options loops;
    loops.title = QStringLiteral("Loop Port Detected:");
    loops.boxNamePrefix = QStringLiteral("loopPort_");
    loops.columns = 13;
    loopPorts_ = new PortCheckGrid(loops, this);
    loopPorts_->setObjectName(QStringLiteral("loopPorts"));
    // What the switch found, not a choice: the boxes only show it.
    auto *showOnly = new ShowOnly(loopPorts_);
    for (int u = 0; u < PortSet::MaxPorts; ++u) {
        loopPorts_->box(u)->installEventFilter(showOnly);
        loopPorts_->box(u)->setFocusPolicy(Qt::NoFocus);
    }

    // Three frames without titles: trunk test with its warnings, loop test
    // with its ports, the gigabit PHYs.
    auto *trunk = new QGroupBox(this);
    auto *trunkForm = new QFormLayout(trunk);
    addNamedRow(trunkForm, QStringLiteral("Trunk Port Fault Test:"), trunkTest_);
    addNamedRow(trunkForm, QStringLiteral("Trunk group warning:"), warnings_);

    auto *loop = new QGroupBox(this);
    auto *loopLayout = new QVBoxLayout(loop);
    auto *loopForm = new QFormLayout;
    addNamedRow(loopForm, QStringLiteral("Network Loop Fault Test:"), loopTest_);
    loopLayout->addLayout(loopForm);
    loopLayout->addWidget(loopPorts_);

    auto *phys = new QGroupBox(this);
    auto *physForm = new QFormLayout(phys);
    addNamedRow(physForm, QStringLiteral("GigaPHY1:"), gigaPhy1_);
    addNamedRow(physForm, QStringLiteral("GigaPHY2:"), gigaPhy2_);

    QPushButton *refreshButton = namedButton(QStringLiteral("Refresh"), QStringLiteral("faultRefresh"), this);
    connect(refreshButton, &QPushButton::clicked, this, &CpropDiag_Fault::refresh);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(trunk);
    layout->addWidget(loop);
    layout->addWidget(phys);
    layout->addStretch(1);
    layout->addLayout(buttonRow({refreshButton}));
}

RegisterStatus CpropDiag_Fault::readSwitch(const SwitchContext &sw) {
    // The G1 and G2 boxes follow the switch shown: disabled on 24 ports.
    loopPorts_->setPortCount(sw.portCount());
    const FaultReading reading = readFaults(sw.registers(), sw.layout());
    if (reading.status) {
        trunkTest_->setText(reading.status->trunkPortTest);
        loopTest_->setText(reading.status->networkLoopTest);
        gigaPhy1_->setText(reading.status->gigaPhy1);
        gigaPhy2_->setText(reading.status->gigaPhy2);
        warnings_->clear();
        warnings_->addItems(reading.status->warningLines);
    }
    if (reading.loopPorts)
        loopPorts_->setPorts(*reading.loopPorts);
    return registerDone(); // failures are silent
}
