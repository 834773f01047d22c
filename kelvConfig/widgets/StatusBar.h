// The main window's status bar: the adapter in use, how many switches the
// last discovery pass found and how many of them did not answer, when that
// pass ended, and what the program is doing or has just done.
#pragma once

#include "core/base/MacAddress.h"

#include <QStatusBar>
#include <QTime>

#include <optional>

class QLabel;

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget *parent = nullptr);

    // "Adapter: veth0"
    void showAdapter(const QString &name);
    // Without an adapter nothing can be discovered; the note says how to get one.
    void showNoAdapter();
    // "Discovering 12/30" while a pass reads its switches.
    void showDiscoveryProgress(int done, int total);
    // "30 switches, 3 not answering" and "Last pass: 08:12:03"; ends the
    // progress text of the pass.
    void showDiscoveryResult(int switches, int silent, const QTime &at);
    // What the program is doing, or the outcome of a command; stays until
    // the next one.
    void showActivity(const QString &text);
    // An outcome about one switch (a write, a save, a load): replaced by the
    // next activity, and cleared when another switch becomes active.
    void showSwitchActivity(const QString &text, const MacAddress &mac);
    void switchBecameActive(const MacAddress &mac);

    QString adapterText() const;
    QString switchesText() const;
    QString lastPassText() const;
    QString activityText() const;

private:
    QLabel *adapter_;
    QLabel *switches_;
    QLabel *lastPass_;
    QLabel *activity_;
    std::optional<MacAddress> activitySwitch_; // the switch the activity line is about
};
