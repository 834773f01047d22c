// The "Switch database" dialog: lists the switches of the settings file's
// switch list with their names and keys, adds, edits and deletes entries,
// and writes the whole list back however it is closed.
#pragma once

#include <QDialog>

class QTreeWidget;

class CSwitchDB : public QDialog {
    Q_OBJECT
public:
    explicit CSwitchDB(QWidget *parent = nullptr);

    QTreeWidget *list() const { return list_; }

    void OnAdd();
    void OnEdit();
    void OnDelete();

    // Every way of closing (E&xit, Escape, the close box) saves the list first.
    void done(int result) override;

private:
    void appendRow(const QStringList &cells);
    int firstSelectedRow() const;

    QTreeWidget *list_;
};
