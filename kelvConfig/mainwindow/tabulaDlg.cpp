#include "mainwindow/tabulaDlg.h"

#include "core/ActiveSwitch.h"
#include "core/ConfigFiles.h"
#include "core/SwitchAccess.h"
#include "pages/propStatus_Overview1.h"
#include "widgets/RegisterErrorBox.h"
#include "widgets/WaitProgress.h"
#include "dialogs/EXITHNTDLG.h"
#include "widgets/FileDialog.h"
#include "widgets/WaitCursor.h"
#include "widgets/MessageBox.h"
#include "core/ProgramState.h"
#include "dialogs/ResetEventDlg.h"
#include "dialogs/SaveToHardware.h"
#include "dialogs/SetCounterIR.h"
#include "dialogs/SetHelloInterval.h"
#include "dialogs/SetSwitchDlg.h"
#include "core/Settings.h"
#include "core/SwitchSelector.h"
#include "core/UiThread.h"
#include "dialogs/selectAdapter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

CTabulaDlg *g_mainWindow = nullptr;

LoadTargetChooser g_loadTargetChooser;

bool chooseTarget(QWidget *parent) {
    return g_loadTargetChooser ? g_loadTargetChooser(parent) : chooseLoadTarget(parent);
}

QLabel *logoLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("logo"));
    label->setPixmap(loadLogo());
    return label;
}

} // namespace

// The pictures are compiled into the static core library, whose resource
// object no code refers to; registering them here pulls it in.
static void initResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(kelvConfig);
        return true;
    }();
    (void)done;
}

QIcon applicationIcon() {
    initResources();
    return QIcon(QStringLiteral(":/kelvConfig/kelvConfig.bmp"));
}

QPixmap loadLogo() {
    initResources();
    QPixmap logo(AppPaths::inWorkingDirectory(QStringLiteral("logo.bmp")));
    return logo.isNull() ? QPixmap(QStringLiteral(":/kelvConfig/logo.bmp")) : logo;
}

void setLoadTargetChooser(LoadTargetChooser chooser) { g_loadTargetChooser = std::move(chooser); }

CAboutDlg::CAboutDlg(QWidget *parent) : QDialog(parent) {
    const IniFile settings = settingsFile();
    const QString title = settings.readString(Ini::Application, Ini::TitleKey, Ini::DefaultTitle);
    setWindowTitle(title);

    auto *titleLine = new QLabel(title, this);
    auto *version = new QLabel(QStringLiteral("Version: 1.6"), this);
    auto *copyright = new QLabel(settings.readString(Ini::Application, Ini::CopyrightKey, Ini::DefaultCopyright), this);
    titleLine->setObjectName(QStringLiteral("aboutTitle"));
    version->setObjectName(QStringLiteral("aboutVersion"));
    copyright->setObjectName(QStringLiteral("aboutCopyright"));

    auto *texts = new QVBoxLayout;
    for (QLabel *line : {titleLine, version, copyright})
        texts->addWidget(line);
    auto *row = new QHBoxLayout;
    row->addWidget(logoLabel(this), 0, Qt::AlignTop);
    row->addSpacing(16);
    row->addLayout(texts, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 50, 24, 16); // the logo sits at (40, 50)
    layout->addLayout(row);
    layout->addWidget(buttons);
}

CTabulaDlg::CTabulaDlg(QWidget *parent)
    : QDialog(parent), menuBar_(new QMenuBar(this)), selector_(new QComboBox(this)), logo_(logoLabel(this)),
      outerSheet_(new PropertySheet(this)) {
    g_mainWindow = this;
    setMessageBoxOwner(this);
    installWaitProgress();
    // The first failed write of a run is told; later ones only logged.
    setIniWriteFailureReporter([](const QString &path, const QString &reason) {
        showMessageBox(QStringLiteral("Settings are not being saved: %1 cannot be written (%2).").arg(path, reason),
                       QStringLiteral("warning"));
    });
    installSectionErrorReport();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowIcon(applicationIcon());
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(820, 620);

    selector_->setObjectName(QStringLiteral("switchSelector"));
    selector_->setEditable(false);
    selector_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    selector_->setMinimumContentsLength(32);
    connect(selector_, &QComboBox::activated, this, &CTabulaDlg::OnSwitchSelected);
    outerSheet_->setObjectName(QStringLiteral("outerSheet"));

    auto *selectorBox = new QGroupBox(this);
    auto *selectorRow = new QHBoxLayout(selectorBox);
    selectorRow->addWidget(new QLabel(QStringLiteral("Selected Switch Mac:"), selectorBox));
    selectorRow->addWidget(selector_);
    auto *top = new QHBoxLayout;
    top->addWidget(selectorBox);
    top->addStretch(1);
    top->addWidget(logo_, 0, Qt::AlignTop | Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar_);
    layout->addLayout(top);
    layout->addWidget(outerSheet_, 1);
    buildMenus();

    for (auto &container : containers_)
        container = new CPropertyPageWithPropertySheet(this);
    for (const PageSpec &spec : pageTree()) {
        PropertyPage *page = createPage(spec);
        pages_.emplace_back(&spec, page);
        if (auto *overview = qobject_cast<CpropStatus_Overview1 *>(page))
            overview->setSwitchSelectorRefill([this] { RefillSwitchSelector(); });
    }
}

CTabulaDlg::~CTabulaDlg() {
    // Pages go first, while the selector still exists: a page's worker may
    // hand one last update to this window while the page waits for it.
    for (auto &[spec, page] : pages_)
        if (!page->parent())
            delete page; // a page that was left out of the tree
    for (CPropertyPageWithPropertySheet *container : containers_)
        delete container;
    setMessageBoxOwner(nullptr);
    setIniWriteFailureReporter(nullptr);
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

CTabulaDlg *CTabulaDlg::instance() { return g_mainWindow; }

void CTabulaDlg::buildMenus() {
    QMenu *system = menuBar_->addMenu(QStringLiteral("&System"));
    system->setObjectName(QStringLiteral("systemMenu"));
    system->addAction(QStringLiteral("Sa&ve configuration"), this, &CTabulaDlg::OnSaveConfiguration);
    system->addAction(QStringLiteral("&Load configuration"), this, &CTabulaDlg::OnLoadConfiguration);
    system->addAction(QStringLiteral("Save to &Hardware"), this, &CTabulaDlg::OnSaveToHardware);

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

    CSelectAdapter adapters(this);
    adapters.exec(); // the program goes on with or without an adapter

    const bool withEditMac = settingsFile().readInt(Ini::Application, Ini::EditMacKey, 0) != 0;
    for (auto &[spec, page] : pages_)
        if (!spec->onlyWithEditMac || withEditMac)
            containers_[spec->group]->AddPage(page);
    for (CPropertyPageWithPropertySheet *container : containers_)
        outerSheet_->addPage(container);

    UpdateAllData(PropertyPage::Direction::Load);
    for (int i = 0; i < outerSheet_->count(); ++i)
        outerSheet_->setTabText(i, outerTabCaptions()[i]);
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
    activeSwitch().setIdentity(*mac, authKeyOf(macText));
    ReadPortMapVariant();
    // The visible page must not show the previous switch's values under the
    // new switch's name; hidden pages follow their policy when shown.
    if (auto *container = qobject_cast<CPropertyPageWithPropertySheet *>(outerSheet_->activePage()))
        if (PropertyPage *visible = container->innerSheet()->activePage())
            visible->activateAgain();
}

void CTabulaDlg::OnSaveConfiguration() {
    WaitCursor wait;
    ConfigFiles::saveActiveSwitchConfig();
}

void CTabulaDlg::OnLoadConfiguration() {
    const QString path = chooseOpenFileName(this, QStringLiteral("Load configuration"), lastLoadedFile_,
                                            QStringLiteral("Osprel(*.kcf);;ALL(*.*)"));
    if (path.isEmpty())
        return;
    lastLoadedFile_ = path;
    // Never opened here: a FIFO would block the window for ever.
    if (!IniFile(path).readProblem().isEmpty()) {
        showMessageBox(QStringLiteral("file %1 not exist!!").arg(path), QStringLiteral("warning"),
                       QMessageBox::Warning, QMessageBox::Ok, this);
        return;
    }
    if (!chooseTarget(this))
        return;
    WaitCursor wait;
    ConfigFiles::loadIntoLoadTarget(path, true);
}

void CTabulaDlg::OnSaveToHardware() { runSaveToHardware(this); }

void CTabulaDlg::OnHelloPolling() { CSetHelloInterval(this).exec(); }

void CTabulaDlg::OnCounterPolling() { CSetCounterIR(this).exec(); }

void CTabulaDlg::OnResetEvent() { CResetEventDlg(this).exec(); }

void CTabulaDlg::OnAbout() { CAboutDlg(this).exec(); }

void CTabulaDlg::OnOK() {
    if (UpdateAllData(PropertyPage::Direction::Save))
        accept();
}

void CTabulaDlg::closeEvent(QCloseEvent *event) {
    CExitHntDlg ask({[this] { OnSaveConfiguration(); }, [this] { runSaveToHardware(this); }}, this);
    if (ask.exec() == QDialog::Accepted)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void CTabulaDlg::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes at once, without the save question
}
