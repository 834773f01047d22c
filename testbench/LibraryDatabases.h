// Waiting for the library's databases through its exports: how many
// switches and links it knows, and hellos until the bench's switches answer.
#pragma once

#include <chrono>
#include <functional>

namespace kelvtest {

int switchCount();
int linkCount();

// Polls `done` until it holds or `limit` passes.
bool eventually(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Broadcasts a hello with `key` every half second until the switch database
// holds `count` switches, within `limit`.
bool helloUntilKnown(int count, int key, std::chrono::milliseconds limit = std::chrono::seconds(15));

} // namespace kelvtest
