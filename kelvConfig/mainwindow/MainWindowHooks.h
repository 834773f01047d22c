// The process-wide hooks that the main window holds while it exists:
// message boxes open over it, long waits show their progress, the first
// settings write that fails and every configuration section that fails are
// told, write reports go to its status bar, and screen readers are told it
// is a window, not a dialog. Made before the window's pages and undone
// after them, so that no hook outlives the window it points to.
#pragma once

class QWidget;
class StatusBar;

class MainWindowHooks {
public:
    MainWindowHooks(QWidget *window, StatusBar *statusBar);
    ~MainWindowHooks();
    MainWindowHooks(const MainWindowHooks &) = delete;
    MainWindowHooks &operator=(const MainWindowHooks &) = delete;
};
