// What a page's setting controls show, taken after a read or a write, so
// that the page can tell whether the user changed them since and put them
// back. The controls are every check box, radio button, combo box, line edit
// and spin box under the page, found when the snapshot is taken (a port grid
// rebuilt for another switch is taken with its new boxes).
#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class SettingsSnapshot {
public:
    // Takes the controls' values; `changed` is called (once connected, for
    // the widget's lifetime) whenever one of them changes afterwards.
    void take(QWidget *root, const std::function<void()> &changed);
    // True when a control shows another value than at the last take().
    bool differs() const;
    // Puts every control back to its value at the last take().
    void restore() const;

private:
    std::vector<std::pair<QPointer<QWidget>, QVariant>> values_;
    std::vector<QPointer<QWidget>> watched_;
};
