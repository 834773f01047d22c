// Work on several switches at once. The library answers register reads
// from several threads; the core hands rows over to the thread that runs
// the event loop, so the calling thread keeps handling events meanwhile.
#pragma once

#include <functional>

// How many switches are worked on at once.
constexpr int ConcurrentSwitches = 16;

// Runs work(0) .. work(count - 1) on up to `threads` worker threads and
// returns when all have ended. The calling thread (the one with the event
// loop) handles events meanwhile and calls progress(done) after each item.
void runConcurrently(int count, int threads, const std::function<void(int index)> &work,
                     const std::function<void(int done)> &progress = {});
