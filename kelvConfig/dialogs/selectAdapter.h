// "Select an adapter": the library's adapters by name, sorted, each with its
// MAC and link state (the name is each entry's item data); OK opens the chosen one, Cancel none. A failure to
// open is reported with its likely reason, and the program goes on without
// a network.
#pragma once

#include "core/switch/AdapterInfo.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QComboBox;

struct AdapterChoice {
    QString name;
    int libraryIndex = -1;
};

// The adapters sorted by name, each with its index in the library's list.
QList<AdapterChoice> sortedAdapters(const QStringList &namesInLibraryOrder);
QStringList libraryAdapterNames();
// Whether this process may open adapters for capture (root or CAP_NET_RAW).
bool processMayCapture();

class CSelectAdapter : public QDialog {
    Q_OBJECT
public:
    using OpenAdapter = std::function<int(int libraryIndex)>;
    using ReadAdapterInfo = std::function<AdapterInfo(const QString &name)>;

    // readInfo null: from /sys/class/net.
    explicit CSelectAdapter(QWidget *parent = nullptr, const QStringList &namesInLibraryOrder = libraryAdapterNames(),
                            OpenAdapter open = nullptr, ReadAdapterInfo readInfo = nullptr);
    void accept() override;
    // The library index opened by OK, or -1; the name of that adapter.
    int openedIndex() const { return openedIndex_; }
    QString openedName() const { return openedName_; }

private:
    QList<AdapterChoice> adapters_;
    OpenAdapter open_;
    QComboBox *list_;
    int openedIndex_ = -1;
    QString openedName_;
};
