// "Select an adapter": the library's adapters by name, sorted, each with its
// MAC and link state (the name is each entry's item data); OK opens the
// chosen one, Cancel none. A failure to open is reported with its reason,
// and the program goes on without a network.
#pragma once

#include "core/switch/AdapterInfo.h"
#include "core/switch/SwitchLibrary.h"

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

// "The adapter <name> could not be opened: <reason>." and what to do about it.
QString adapterOpenFailureText(const QString &name, AdapterOpenError error);

class CSelectAdapter : public QDialog {
    Q_OBJECT
public:
    using ReadAdapterInfo = std::function<AdapterInfo(const QString &name)>;

    // The adapters `library` offers; readInfo null: from /sys/class/net.
    explicit CSelectAdapter(SwitchLibrary &library, QWidget *parent = nullptr, ReadAdapterInfo readInfo = nullptr);
    void accept() override;
    // The library index opened by OK, or -1; the name of that adapter.
    int openedIndex() const { return openedIndex_; }
    QString openedName() const { return openedName_; }

private:
    SwitchLibrary &library_;
    QList<AdapterChoice> adapters_;
    QComboBox *list_;
    int openedIndex_ = -1;
    QString openedName_;
};
