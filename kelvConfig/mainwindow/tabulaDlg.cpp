#include "mainwindow/tabulaDlg.h"

#include "dialogs/AboutDlg.h"
#include "widgets/ProgramPictures.h"
#include "core/switch/ActiveSwitch.h"
#include "core/switch/AdapterInfo.h"
#include "core/switch/SwitchAccess.h"
#include "pages/propStatus_Overview1.h"
#include "pages/propStatus_TopologyMap.h"
#include "pages/propSecurity_Device.h"
#include "dialogs/EXITHNTDLG.h"
#include "widgets/MessageBox.h"
#include "core/base/ProgramState.h"
#include "dialogs/ResetEventDlg.h"
#include "dialogs/SaveToHardware.h"
#include "dialogs/SetCounterIR.h"
#include "dialogs/SetHelloInterval.h"
#include "core/files/Settings.h"
#include "core/program/SwitchSelector.h"
#include "core/base/UiThread.h"
#include "dialogs/selectAdapter.h"
#include "widgets/AccessibleNames.h"
#include "widgets/StatusBar.h"
#include "widgets/WriteReport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

namespace {

// The smallest first size wanted; a larger screen gives three quarters of
// itself, so that the MIB Counter page's plot has room.
constexpr QSize PreferredWindowSize(820, 620);

QSize wantedWindowSize(const QSize &available) { return PreferredWindowSize.expandedTo(available * 3 / 4); }

} // namespace

QSize firstWindowSize(const QSize &wanted, const QSize &available) {
    const QSize frameAllowance(16, 48); // title bar and borders of most window managers
    return wanted.boundedTo((available - frameAllowance).expandedTo(QSize(1, 1)));
}

CTabulaDlg::CTabulaDlg(QWidget *parent)
    : QDialog(parent), menuBar_(new QMenuBar(this)), selector_(new QComboBox(this)), find_(new QLineEdit(this)),
      statusBar_(new StatusBar(this)), hooks_(this, statusBar_),
      configFiles_(this, statusBar_, [this] { return settleUnappliedChanges(); }), logo_(logoLabel(this)),
      outerSheet_(new PropertySheet(this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(applicationIcon());
    // A main window to the window manager, not a dialog: it has its own
    // task bar entry and takes part in Alt+Tab.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    setSizeGripEnabled(false); // the status bar has one

    selector_->setObjectName(QStringLiteral("switchSelector"));
    selector_->setEditable(false);
    selector_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    selector_->setMinimumContentsLength(20);
    connect(selector_, &QComboBox::activated, this, &CTabulaDlg::OnSwitchSelected);
    outerSheet_->setObjectName(QStringLiteral("outerSheet"));

    // The search field completes on any part of an entry, name or MAC.
    find_->setObjectName(QStringLiteral("switchFind"));
    find_->setPlaceholderText(QStringLiteral("name or MAC"));
    find_->setClearButtonEnabled(true);
    auto *completer = new QCompleter(selector_->model(), find_);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    find_->setCompleter(completer);
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &text) { findSwitch(text); });
    connect(find_, &QLineEdit::returnPressed, this, [this] { findSwitch(find_->text()); });

    auto *selectorBox = new QGroupBox(this);
    auto *selectorGrid = new QGridLayout(selectorBox);
    auto *selectorLabel = new QLabel(QStringLiteral("Selected Switch Mac:"), selectorBox);
    auto *findLabel = new QLabel(QStringLiteral("Find switch:"), selectorBox);
    selectorGrid->addWidget(selectorLabel, 0, 0);
    selectorGrid->addWidget(selector_, 0, 1);
    selectorGrid->addWidget(findLabel, 1, 0);
    selectorGrid->addWidget(find_, 1, 1);
    nameInputByLabel(selector_, selectorLabel);
    nameInputByLabel(find_, findLabel);
    // The logo gives way first on a narrow window (it is clipped, not the selector).
    logo_->setMinimumWidth(48);
    auto *top = new QHBoxLayout;
    top->addWidget(selectorBox);
    top->addStretch(1);
    top->addWidget(logo_, 0, Qt::AlignTop | Qt::AlignRight);

    // Pages larger than a small screen scroll instead of pushing the window
    // beyond it.
    auto *pageArea = new QScrollArea(this);
    pageArea->setObjectName(QStringLiteral("pageArea"));
    pageArea->setWidgetResizable(true);
    pageArea->setFrameShape(QFrame::NoFrame);
    pageArea->setWidget(outerSheet_);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar_);
    layout->addLayout(top);
    layout->addWidget(pageArea, 1);
    layout->addWidget(statusBar_);
    layout->setContentsMargins(layout->contentsMargins().left(), layout->contentsMargins().top(),
                               layout->contentsMargins().right(), 0);
    buildMenus();

    for (auto &container : containers_)
        container = new CPropertyPageWithPropertySheet(this);
    for (const PageSpec &spec : pageTree()) {
        PropertyPage *page = createPage(spec);
        pages_.emplace_back(&spec, page);
        if (auto *overview = qobject_cast<CpropStatus_Overview1 *>(page))
            connectOverview(overview);
        if (auto *map = qobject_cast<CpropStatus_TopologyMap *>(page))
            topologyMap_ = map;
    }
    if (topologyMap_)
        connectTopologyMap(topologyMap_);

    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : PreferredWindowSize;
    const QSize saved = savedWindowSize();
    resize(firstWindowSize(saved.isValid() ? saved : wantedWindowSize(available), available));
}

void CTabulaDlg::connectOverview(CpropStatus_Overview1 *overview) {
    overview_ = overview;
    overview->setSwitchSelectorRefill([this] { RefillSwitchSelector(); });
    overview->setActiveSwitchChooser([this](const MacAddress &mac) { selectSwitch(mac); });
    connect(overview, &CpropStatus_Overview1::discoveryProgress, statusBar_,
            [this](int done, int total) { statusBar_->showDiscoveryProgress(done + 1, total); });
    connect(overview, &CpropStatus_Overview1::discoverySummary, statusBar_, [this](int switches, int silent) {
        statusBar_->showDiscoveryResult(switches, silent, QTime::currentTime());
    });
}

// The map follows the Overview's passes; its "Update" runs one, and a click
// on a switch selects it here.
void CTabulaDlg::connectTopologyMap(CpropStatus_TopologyMap *map) {
    map->setActiveSwitchChooser([this](const MacAddress &mac) { selectSwitch(mac); });
    if (!overview_)
        return;
    map->setDiscoveryRequest([this] { overview_->refresh(); });
    connect(overview_, &CpropStatus_Overview1::discoveryPassFinished, map, &CpropStatus_TopologyMap::redraw);
}

CTabulaDlg::~CTabulaDlg() {
    // Pages go first, while the selector still exists: a page's worker may
    // hand one last update to this window while the page waits for it.
    for (auto &[spec, page] : pages_)
        if (!page->parent())
            delete page; // a page that was left out of the tree
    for (CPropertyPageWithPropertySheet *container : containers_)
        delete container;
}

void CTabulaDlg::buildMenus() {
    QMenu *system = menuBar_->addMenu(QStringLiteral("&System"));
    system->setObjectName(QStringLiteral("systemMenu"));
    system->addAction(QStringLiteral("Sa&ve configuration"), QKeySequence::Save, this,
                      &CTabulaDlg::OnSaveConfiguration);
    system->addAction(QStringLiteral("&Load configuration"), QKeySequence::Open, this,
                      &CTabulaDlg::OnLoadConfiguration);
    system->addAction(QStringLiteral("Save to &Hardware"), this, &CTabulaDlg::OnSaveToHardware);
    system->addSeparator();
    QAction *quit =
        system->addAction(QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { close(); });
    quit->setObjectName(QStringLiteral("quitAction"));
    for (QAction *action : system->actions())
        action->setShortcutContext(Qt::WindowShortcut);

    auto *refresh = new QAction(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("refreshAction"));
    refresh->setShortcut(QKeySequence::Refresh);
    connect(refresh, &QAction::triggered, this, &CTabulaDlg::refreshVisiblePage);
    addAction(refresh);

    QMenu *option = menuBar_->addMenu(QStringLiteral("&Option"));
    option->setObjectName(QStringLiteral("optionMenu"));
    option->addAction(QStringLiteral("&Hello Polling"), this, &CTabulaDlg::OnHelloPolling);
    option->addAction(QStringLiteral("&Counter Polling"), this, &CTabulaDlg::OnCounterPolling);
    option->addAction(QStringLiteral("&Authentication Key"))->setEnabled(false);
    option->addAction(QStringLiteral("Auto Detect and &Reload"), this, &CTabulaDlg::OnResetEvent);

    QMenu *help = menuBar_->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(QStringLiteral("&About Osprel"), this, &CTabulaDlg::OnAbout);
}

void CTabulaDlg::OnInitDialog() {
    setWindowTitle(settingsFile().readString(Ini::Application, Ini::TitleKey, Ini::DefaultTitle));

    CSelectAdapter adapters(switchLibrary(), this);
    adapters.exec(); // the program goes on with or without an adapter
    if (adapters.openedIndex() >= 0)
        statusBar_->showAdapter(adapters.openedName());
    else
        statusBar_->showNoAdapter();
    if (adapters.openedIndex() >= 0) {
        // A switch that names the workstation as its neighbour hangs the map
        // from it and tells Device Security which of its ports leads here.
        const std::optional<MacAddress> workstation = MacAddress::fromText(readAdapterInfo(adapters.openedName()).mac);
        if (topologyMap_)
            topologyMap_->setWorkstationMac(workstation);
        for (auto &[spec, page] : pages_)
            if (auto *security = qobject_cast<CpropSecurity_Device *>(page))
                security->setWorkstationMac(workstation);
    }

    const bool withEditMac = settingsFile().readInt(Ini::Application, Ini::EditMacKey, 0) != 0;
    for (auto &[spec, page] : pages_)
        if (!spec->onlyWithEditMac || withEditMac)
            containers_[spec->group]->AddPage(page);
    for (CPropertyPageWithPropertySheet *container : containers_)
        outerSheet_->addPage(container);

    UpdateAllData(PropertyPage::Direction::Load);
    for (int i = 0; i < outerSheet_->count(); ++i)
        outerSheet_->setTabText(i, outerTabCaptions()[i]);
    nameInputsByTheirLabels(this);
    // Every list's headers, on every page: a narrow column shows "Speed Du…", not a cut word.
    for (QHeaderView *header : findChildren<QHeaderView *>())
        header->setTextElideMode(Qt::ElideRight);
}

bool CTabulaDlg::UpdateAllData(PropertyPage::Direction direction) {
    RefillSwitchSelector();
    for (CPropertyPageWithPropertySheet *container : containers_)
        if (container->isInitialised() && !container->UpdateNestedData(direction))
            return false;
    PropertyPage *active = outerSheet_->activePage();
    return !active || !active->isInitialised() || active->updateData(direction);
}

void CTabulaDlg::RefillSwitchSelector() {
    const QList<SelectorEntry> entries = readSelectorEntries();
    const MacAddress active = activeSwitch().mac();
    int selected = -1;
    for (int i = 0; i < entries.size() && selected < 0; ++i)
        if (entries[i].mac == active)
            selected = i;
    runOnUiThread([&] {
        selector_->clear();
        for (const SelectorEntry &entry : entries)
            selector_->addItem(entry.text);
        selector_->setCurrentIndex(selected);
    });
    if (selected >= 0)
        ReadPortMapVariant();
}

void CTabulaDlg::OnSwitchSelected(int index) {
    const QString macText = macTextOfSelectorEntry(selector_->itemText(index));
    const auto mac = MacAddress::fromText(macText);
    if (!mac)
        return;
    if (*mac != activeSwitch().mac() && !settleUnappliedChanges()) {
        selectActiveSwitchEntry(); // the user stays with the switch the changes belong to
        return;
    }
    activeSwitch().setIdentity(*mac, authKeyOf(macText));
    statusBar_->switchBecameActive(*mac);
    ReadPortMapVariant();
    // The visible page must not show the previous switch's values under the
    // new switch's name; hidden pages follow their policy when shown.
    if (PropertyPage *visible = visiblePage())
        visible->activateAgain();
    if (overview_)
        overview_->showActiveSwitch();
}

void CTabulaDlg::selectActiveSwitchEntry() {
    const QString active = activeSwitch().mac().text();
    for (int i = 0; i < selector_->count(); ++i)
        if (macTextOfSelectorEntry(selector_->itemText(i)) == active)
            return selector_->setCurrentIndex(i);
}

QList<PropertyPage *> CTabulaDlg::pagesWithUnappliedChanges() const {
    QList<PropertyPage *> changed;
    for (const auto &[spec, page] : pages_)
        if (page->hasUnappliedChanges())
            changed.append(page);
    return changed;
}

bool CTabulaDlg::settleUnappliedChanges() {
    const QList<PropertyPage *> changed = pagesWithUnappliedChanges();
    if (changed.isEmpty())
        return true;
    QStringList captions;
    for (PropertyPage *page : changed)
        captions.append(page->caption());
    MessageBoxRequest request;
    request.text = QStringLiteral("Changes on %1 are not written to %2 yet.")
                       .arg(captions.join(QStringLiteral(", ")), switchLabel(activeSwitch().mac()));
    request.informativeText = QStringLiteral("Apply writes them now, Discard drops them, Cancel stays here.");
    request.caption = QStringLiteral("unapplied changes");
    request.icon = QMessageBox::Question;
    request.buttons = QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    switch (showMessageBox(request, this)) {
    case QMessageBox::Apply:
        for (PropertyPage *page : changed)
            if (!page->applyChanges())
                return false; // a write failed or was declined: its values stay shown
        return true;
    case QMessageBox::Discard:
        for (PropertyPage *page : changed)
            page->discardChanges();
        return true;
    default: return false;
    }
}

bool CTabulaDlg::selectSwitch(const MacAddress &mac) {
    for (int i = 0; i < selector_->count(); ++i) {
        if (macTextOfSelectorEntry(selector_->itemText(i)) == mac.text()) {
            selector_->setCurrentIndex(i);
            OnSwitchSelected(i);
            return true;
        }
    }
    return false;
}

bool CTabulaDlg::findSwitch(const QString &text) {
    const QString wanted = text.trimmed();
    if (wanted.isEmpty())
        return false;
    for (int i = 0; i < selector_->count(); ++i) {
        if (selector_->itemText(i).contains(wanted, Qt::CaseInsensitive)) {
            selector_->setCurrentIndex(i);
            OnSwitchSelected(i);
            return true;
        }
    }
    statusBar_->showActivity(QStringLiteral("No switch matches \"%1\"").arg(wanted));
    return false;
}

PropertyPage *CTabulaDlg::visiblePage() const {
    auto *container = qobject_cast<CPropertyPageWithPropertySheet *>(outerSheet_->activePage());
    return container ? container->innerSheet()->activePage() : outerSheet_->activePage();
}

void CTabulaDlg::refreshVisiblePage() {
    if (PropertyPage *visible = visiblePage())
        visible->refreshByKey();
}

void CTabulaDlg::OnSaveConfiguration() { configFiles_.save(); }

void CTabulaDlg::OnLoadConfiguration() { configFiles_.load(); }

void CTabulaDlg::OnSaveToHardware() { runSaveToHardware(activeSwitchContext(), this); }

void CTabulaDlg::OnHelloPolling() {
    CSetHelloInterval dialog(switchLibrary(), this);
    nameInputsByTheirLabels(&dialog);
    dialog.exec();
}

void CTabulaDlg::OnCounterPolling() {
    CSetCounterIR dialog(this);
    nameInputsByTheirLabels(&dialog);
    dialog.exec();
}

void CTabulaDlg::OnResetEvent() { CResetEventDlg(this).exec(); }

void CTabulaDlg::OnAbout() { CAboutDlg(this).exec(); }

void CTabulaDlg::OnOK() {
    if (UpdateAllData(PropertyPage::Direction::Save))
        close();
}

void CTabulaDlg::reject() { close(); }

void CTabulaDlg::closeEvent(QCloseEvent *event) {
    if (!settleUnappliedChanges()) {
        event->ignore();
        return;
    }
    CExitHntDlg ask({[this] { OnSaveConfiguration(); }, [this] { runSaveToHardware(activeSwitchContext(), this); }},
                    this);
    if (ask.exec() != QDialog::Accepted) {
        event->ignore();
        return;
    }
    event->accept();
    saveWindowSize(isMaximized() || isFullScreen() ? normalGeometry().size() : size());
    QDialog::done(QDialog::Accepted); // hides the window and ends CTabulaApp's loop
}

void CTabulaDlg::keyPressEvent(QKeyEvent *event) {
    // Enter that no input took (a page's background, a tab) does nothing:
    // it must not end the session by accident.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier)
        return;
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
