// Shows the program clock's long waits: a window-modal progress dialog
// (object name "waitProgress") that names what the program waits for and
// keeps the window painted until the wait ends. It has no Cancel: the
// switch needs the whole time.
#pragma once

// Makes the program clock use it; call once the main window exists.
void installWaitProgress();
