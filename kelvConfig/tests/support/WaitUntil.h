// One way for tests to wait for an asynchronous step: handles events until
// the condition holds. The limit only ends a hang; it is not a speed check.
#pragma once

#include <chrono>
#include <functional>

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(30));
