// The main window: the "Selected Switch Mac:" selector with its search
// field, the System, Option and Help menus, the logo, the outer tabs with
// their pages and the status bar.
//
// It is an ordinary top-level window (task bar, Alt+Tab), not a modal
// dialog. Every way of ending it (close box, Esc, Ctrl+Q, "Quit") goes
// through the exit question; Enter outside a page's own inputs does nothing.
// Choosing another switch, loading a configuration into the active switch
// and closing first settle the pages' unapplied changes (apply, discard or
// stay). Every write is told in the status bar.
#pragma once

#include "core/base/MacAddress.h"
#include "mainwindow/ConfigFileMenuCommands.h"
#include "mainwindow/MainWindowHooks.h"
#include "mainwindow/PageTree.h"
#include "pages/PropertyPageWithPropertySheet.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class StatusBar;
class CpropStatus_Overview1;
class CpropStatus_TopologyMap;

// The window's first size: the size it would like, within the screen's
// available area (a margin left for the window manager's frame).
QSize firstWindowSize(const QSize &wanted, const QSize &available);

class CTabulaDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTabulaDlg(QWidget *parent = nullptr);
    ~CTabulaDlg() override;

    // Caption, adapter selection (modal), the page tree and the first data
    // transfer. Call once before showing the window.
    void OnInitDialog();

    // Controls to data (Save, with validation) or data to controls (Load),
    // through the pages that have been shown. False when a page refuses.
    bool UpdateAllData(PropertyPage::Direction direction);
    // Rebuilds the selector from the library's switch database and selects
    // the active switch. Callable from a worker thread.
    void RefillSwitchSelector();
    void OnSwitchSelected(int index);
    // Selects the switch's entry, as choosing it in the selector does; false
    // when it is not listed.
    bool selectSwitch(const MacAddress &mac);
    // The search field: selects the first entry whose name or MAC contains text.
    bool findSwitch(const QString &text);

    // Menu commands.
    void OnSaveConfiguration();
    void OnLoadConfiguration();
    void OnSaveToHardware();
    void OnHelloPolling();
    void OnCounterPolling();
    void OnResetEvent();
    void OnAbout();
    // Transfers the data and, when every page accepts it, closes through
    // the exit question.
    void OnOK();
    // Pages holding changes not written yet; asks once whether to apply
    // them, discard them or stay. False: stay (nothing else may happen).
    bool settleUnappliedChanges();
    QList<PropertyPage *> pagesWithUnappliedChanges() const;
    // F5: the visible page's Refresh.
    void refreshVisiblePage();
    // Esc and every other dialog-style rejection close through the exit question.
    void reject() override;

    QComboBox *switchSelector() const { return selector_; }
    QLineEdit *switchFind() const { return find_; }
    StatusBar *statusBar() const { return statusBar_; }
    PropertyPage *visiblePage() const;
    PropertySheet *outerSheet() const { return outerSheet_; }
    CPropertyPageWithPropertySheet *container(PageSpec::Group group) const { return containers_[group]; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildMenus();
    void connectOverview(CpropStatus_Overview1 *overview);
    void connectTopologyMap(CpropStatus_TopologyMap *map);
    void selectActiveSwitchEntry();

    QMenuBar *menuBar_;
    QComboBox *selector_;
    QLineEdit *find_;
    StatusBar *statusBar_;
    MainWindowHooks hooks_; // after the status bar it reports to
    ConfigFileMenuCommands configFiles_;
    QLabel *logo_;
    PropertySheet *outerSheet_;
    std::array<CPropertyPageWithPropertySheet *, 4> containers_{};
    std::vector<std::pair<const PageSpec *, PropertyPage *>> pages_;
    CpropStatus_Overview1 *overview_ = nullptr;
    CpropStatus_TopologyMap *topologyMap_ = nullptr;
};
