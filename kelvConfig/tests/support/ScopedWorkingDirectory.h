// A temporary directory that becomes the program's working directory.
#pragma once

#include <QString>

class ScopedWorkingDirectory {
public:
    ScopedWorkingDirectory();
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory &) = delete;
    ScopedWorkingDirectory &operator=(const ScopedWorkingDirectory &) = delete;
    QString path() const;
    QString file(const QString &name) const;

private:
    struct Impl;
    Impl *impl_;
};
