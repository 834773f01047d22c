#include "widgets/StatusBar.h"

#include <QLabel>

namespace {
QLabel *statusLabel(const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse); // a saved file's path can be copied
    // A long text (a deep path, the note without adapter) must not widen the
    // window past a small screen; what is cut stays readable as a tooltip.
    label->setMinimumWidth(24);
    return label;
}

QString switchCountText(int count) {
    return count == 1 ? QStringLiteral("1 switch") : QStringLiteral("%1 switches").arg(count);
}
} // namespace

StatusBar::StatusBar(QWidget *parent)
    : QStatusBar(parent), adapter_(statusLabel(QStringLiteral("statusAdapter"), this)),
      switches_(statusLabel(QStringLiteral("statusSwitches"), this)),
      lastPass_(statusLabel(QStringLiteral("statusLastPass"), this)),
      activity_(statusLabel(QStringLiteral("statusActivity"), this)) {
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(true);
    addWidget(activity_, 1);
    addPermanentWidget(switches_);
    addPermanentWidget(lastPass_);
    addPermanentWidget(adapter_);
}

namespace {
void setStatusText(QLabel *label, const QString &text) {
    label->setText(text);
    label->setToolTip(text);
}
} // namespace

void StatusBar::showAdapter(const QString &name) { setStatusText(adapter_, QStringLiteral("Adapter: ") + name); }

void StatusBar::showNoAdapter() {
    setStatusText(adapter_, QStringLiteral("No adapter is open, so no switch can be found: "
                                           "restart kelvConfig and choose an adapter"));
}

void StatusBar::showDiscoveryProgress(int done, int total) {
    showActivity(QStringLiteral("Discovering %1/%2").arg(done).arg(total));
}

void StatusBar::showDiscoveryResult(int switches, int silent, const QTime &at) {
    QString text = switchCountText(switches);
    if (silent > 0)
        text += QStringLiteral(", %1 not answering").arg(silent);
    setStatusText(switches_, text);
    setStatusText(lastPass_, QStringLiteral("Last pass: ") + at.toString(QStringLiteral("HH:mm:ss")));
    if (activity_->text().startsWith(QStringLiteral("Discovering ")))
        activity_->clear();
}

void StatusBar::showActivity(const QString &text) {
    activitySwitch_.reset();
    setStatusText(activity_, text);
    activity_->repaint(); // shown before a long command blocks the window
}

void StatusBar::showSwitchActivity(const QString &text, const MacAddress &mac) {
    showActivity(text);
    activitySwitch_ = mac;
}

void StatusBar::switchBecameActive(const MacAddress &mac) {
    if (activitySwitch_ && *activitySwitch_ != mac) {
        activitySwitch_.reset();
        setStatusText(activity_, QString());
    }
}

QString StatusBar::adapterText() const { return adapter_->text(); }
QString StatusBar::switchesText() const { return switches_->text(); }
QString StatusBar::lastPassText() const { return lastPass_->text(); }
QString StatusBar::activityText() const { return activity_->text(); }
