#include "dialogs/selectAdapter.h"

#include "widgets/AccessibleNames.h"
#include "widgets/MessageBox.h"
#include "widgets/WaitCursor.h"

#include <kelvLib.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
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

QStringList libraryAdapterNames() {
    QStringList names;
    for (int i = 0; i < getAdapterNum(); ++i)
        if (const char *name = getAdapterName(i))
            names.append(QString::fromLocal8Bit(name));
    return names;
}

bool processMayCapture() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    constexpr unsigned long long capNetRaw = 1ull << 13;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("CapEff:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & capNetRaw;
    return false;
}

CSelectAdapter::CSelectAdapter(QWidget *parent, const QStringList &namesInLibraryOrder, OpenAdapter open,
                               ReadAdapterInfo readInfo)
    : QDialog(parent), adapters_(sortedAdapters(namesInLibraryOrder)),
      open_(open ? std::move(open) : OpenAdapter(setAdapter)), list_(new QComboBox(this)) {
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
        int result = 0;
        {
            WaitCursor wait; // opening pauses a second for the adapter to settle
            result = open_(adapter.libraryIndex);
        }
        if (result == 0) {
            openedIndex_ = adapter.libraryIndex;
            openedName_ = adapter.name;
        } else {
            const QString reason = processMayCapture()
                                       ? QStringLiteral("it could not be opened for capture or its address could not be read")
                                       : QStringLiteral("this program has no right to capture packets");
            showMessageBox(QStringLiteral("The adapter %1 could not be opened: %2.\n\n"
                                          "No switch can be found without it. Run kelvConfig with the right to "
                                          "capture (as root, or with the capability CAP_NET_RAW).")
                               .arg(adapter.name, reason),
                           QStringLiteral("warning"), QMessageBox::Warning, QMessageBox::Ok, this);
        }
    }
    QDialog::accept();
}
