// "Select an adapter": the library's adapters by name, sorted; OK opens the
// chosen one. A failure to open is reported with its likely reason, and the
// program goes on without a network.
#pragma once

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

    explicit CSelectAdapter(QWidget *parent = nullptr, const QStringList &namesInLibraryOrder = libraryAdapterNames(),
                            OpenAdapter open = nullptr);
    void accept() override;
    // The library index opened by OK, or -1.
    int openedIndex() const { return openedIndex_; }

private:
    QList<AdapterChoice> adapters_;
    OpenAdapter open_;
    QComboBox *list_;
    int openedIndex_ = -1;
};
