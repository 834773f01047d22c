// The main window: the "Selected Switch Mac:" selector, the System, Option
// and Help menus, the logo, and the outer tabs with their pages.
#pragma once

#include "mainwindow/PageTree.h"
#include "pages/PropertyPageWithPropertySheet.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>

#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QMenuBar;

QIcon applicationIcon();
// "logo.bmp" from the working directory when it decodes, else the built-in logo.
QPixmap loadLogo();

// Chooses the switch a configuration file is loaded into (sets LoadTarget);
// false when the user cancels. Tests replace the "Setting Active Switch"
// dialog with it; an empty chooser restores the dialog.
using LoadTargetChooser = std::function<bool(QWidget *parent)>;
void setLoadTargetChooser(LoadTargetChooser chooser);

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget *parent = nullptr);
};

class CTabulaDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTabulaDlg(QWidget *parent = nullptr);
    ~CTabulaDlg() override;

    // The main window while one exists (pages call RefillSwitchSelector on it).
    static CTabulaDlg *instance();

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

    // Menu commands.
    void OnSaveConfiguration();
    void OnLoadConfiguration();
    void OnSaveToHardware();
    void OnHelloPolling();
    void OnCounterPolling();
    void OnResetEvent();
    void OnAbout();
    // Enter: transfer the data and close when every page accepts it.
    void OnOK();

    QComboBox *switchSelector() const { return selector_; }
    PropertySheet *outerSheet() const { return outerSheet_; }
    CPropertyPageWithPropertySheet *container(PageSpec::Group group) const { return containers_[group]; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildMenus();

    QMenuBar *menuBar_;
    QComboBox *selector_;
    QLabel *logo_;
    PropertySheet *outerSheet_;
    std::array<CPropertyPageWithPropertySheet *, 4> containers_{};
    std::vector<std::pair<const PageSpec *, PropertyPage *>> pages_;
    QString lastLoadedFile_;
};
