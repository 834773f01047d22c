// Serialises the rewrites of one file between the threads of this process
// (read, edit, write beside it, rename), so that none is lost; rewrites of
// different files run side by side, so the saves of many switches, one file
// each, do not wait for each other's writes to reach the disk.
#pragma once

#include <QString>

#include <memory>
#include <mutex>

class FileWriteLock {
public:
    // Blocks while another thread rewrites the same file, whatever spelling
    // of its path that thread used.
    explicit FileWriteLock(const QString &path);
    FileWriteLock(const FileWriteLock &) = delete;
    FileWriteLock &operator=(const FileWriteLock &) = delete;

private:
    std::shared_ptr<std::mutex> mutex_;
    std::lock_guard<std::mutex> lock_;
};
