#include "dialogs/selectAdapter.h"

#include "widgets/AccessibleNames.h"
#include "widgets/MessageBox.h"
#include "widgets/WaitCursor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

QList<AdapterChoice> sortedAdapters(const QStringList &namesInLibraryOrder) {
    QList<AdapterChoice> adapters;
    for (int i = 0; i < namesInLibraryOrder.size(); ++i)
        adapters.append({namesInLibraryOrder[i], i});
    std::stable_sort(adapters.begin(), adapters.end(),
                     [](const AdapterChoice &a, const AdapterChoice &b) { return a.name < b.name; });
    return adapters;
}

QString adapterOpenFailureText(const QString &name, AdapterOpenError error) {
    const QString head = QStringLiteral("The adapter %1 could not be opened: ").arg(name);
    const QString howToCapture =
        QStringLiteral("\n\nNo switch can be found without it. Run kelvConfig with the right to capture (as root, or "
                       "with the capability CAP_NET_RAW): %1.")
            .arg(captureGroupAdvice(QStringLiteral("kelvConfig")));
    switch (error) {
    case AdapterOpenError::None: return {};
    case AdapterOpenError::NoSuchAdapter: return head + QStringLiteral("the library does not offer it.");
    case AdapterOpenError::AlreadyOpen:
        return head + QStringLiteral("an adapter is open already, and it is chosen once per run.\n\n"
                                     "Restart kelvConfig to choose another one.");
    case AdapterOpenError::NoCaptureRight:
        return head + QStringLiteral("this program has no right to capture packets.") + howToCapture;
    case AdapterOpenError::CannotOpen:
        return head + QStringLiteral("it could not be opened for capture or its address could not be read.") +
               howToCapture;
    }
    return {};
}

CSelectAdapter::CSelectAdapter(SwitchLibrary &library, QWidget *parent, ReadAdapterInfo readInfo)
    : QDialog(parent), library_(library), adapters_(sortedAdapters(library.adapterNames())),
      list_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Select an adapter"));
    list_->setObjectName(QStringLiteral("adapterList"));
    if (!readInfo)
        readInfo = [](const QString &name) { return readAdapterInfo(name); };
    for (const AdapterChoice &adapter : adapters_)
        list_->addItem(adapterDisplayText(adapter.name, readInfo(adapter.name)), adapter.name);
    list_->setCurrentIndex(adapters_.isEmpty() ? -1 : 0);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *label = new QLabel(QStringLiteral("Adapter:"), this);
    nameInputByLabel(list_, label);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(list_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void CSelectAdapter::accept() {
    const int selected = list_->currentIndex();
    if (selected >= 0) {
        const AdapterChoice &adapter = adapters_[selected];
        AdapterOpenError error = AdapterOpenError::None;
        {
            WaitCursor wait; // opening pauses a second for the adapter to settle
            error = library_.openAdapter(adapter.libraryIndex);
        }
        if (error == AdapterOpenError::None) {
            openedIndex_ = adapter.libraryIndex;
            openedName_ = adapter.name;
        } else {
            showMessageBox(adapterOpenFailureText(adapter.name, error), QStringLiteral("warning"), QMessageBox::Warning,
                           QMessageBox::Ok, this);
        }
    }
    QDialog::accept();
}
