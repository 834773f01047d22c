// Base of every page in the main window's tabs.
//
// A page is initialised the first time it is shown (onInitPage) and
// activated every time it becomes the visible page (onSetActive): when its
// tab is chosen, and when the outer tab that holds it is chosen again.
// Restoring a minimised window is not an activation. updateData() is the
// page's data transfer: save = controls to data with validation (false
// stops the main window's OK), load = data to controls.
//
// The program-wide state a page works with (the library, the clock, the rate
// table, the switch count, the active switch) is read here, when the page
// asks, and handed to the page: pages and the dialogs they open never reach
// for it themselves.
#pragma once

#include "core/switch/ActiveSwitch.h"
#include "core/switch/SwitchContext.h"

#include <QString>
#include <QTabWidget>
#include <QWidget>

class PropertyPage : public QWidget {
    Q_OBJECT
public:
    enum class Direction { Save, Load };

    explicit PropertyPage(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString &caption) { caption_ = caption; }
    // True once the page has been shown; until then it has no display to refresh.
    bool isInitialised() const { return initialised_; }

    virtual bool updateData(Direction direction);
    // Runs the page's activation again, as when it becomes the visible page
    // (the main window does when another switch is selected). Nothing before
    // the page was first shown.
    void activateAgain();
    // F5 on the visible page: its Refresh (reading the switch again).
    // Nothing by default.
    virtual void refreshByKey() {}

    // Changes shown on the page that the switch does not hold yet. None by default.
    virtual bool hasUnappliedChanges() const { return false; }
    // Writes them (the page's Update); true when none are left afterwards.
    virtual bool applyChanges() { return !hasUnappliedChanges(); }
    // Shows again what the page last read or wrote.
    virtual void discardChanges() {}

signals:
    // The page began or ceased to hold unapplied changes.
    void unappliedChangesChanged(bool changed);

protected:
    // The program's library, clock, rate table and switch count, now.
    static SwitchEnvironment environment();
    static SwitchLibrary &library() { return environment().library(); }
    static bool switchesDiscovered() { return environment().switchesDiscovered(); }
    // The active switch, its identity and port layout as one unit, now.
    static ActiveSwitchState activeSwitchState();
    static MacAddress activeSwitchMac() { return activeSwitchState().identity.mac; }

    virtual void onInitPage() {}
    virtual void onSetActive() {}
    void showEvent(QShowEvent *event) override;

private:
    QString caption_;
    bool initialised_ = false;
};

// A page that is only its caption: stands for a page not built yet.
class PlaceholderPage : public PropertyPage {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &caption, QWidget *parent = nullptr);
};

// One row of tabs holding pages, each tab titled with its page's caption;
// the tab of a page holding unapplied changes ends in UnappliedMark.
class PropertySheet : public QTabWidget {
    Q_OBJECT
public:
    explicit PropertySheet(QWidget *parent = nullptr);
    void addPage(PropertyPage *page);
    PropertyPage *activePage() const;
    PropertyPage *page(int index) const;
    int pageCount() const { return count(); }

    static inline const QString UnappliedMark = QStringLiteral(" *");

private:
    void markTab(PropertyPage *page, bool changed);
};
