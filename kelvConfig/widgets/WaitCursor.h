// Shows the wait cursor for the life of the object (long operations).
// Safe to create on a worker thread: the cursor is changed on the UI thread.
#pragma once

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
