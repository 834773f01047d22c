#include "support/ScopedWorkingDirectory.h"

#include "core/files/Settings.h"

#include <QTemporaryDir>

struct ScopedWorkingDirectory::Impl {
    QTemporaryDir dir;
    QString previous = AppPaths::workingDirectory();
};

ScopedWorkingDirectory::ScopedWorkingDirectory() : impl_(new Impl) {
    AppPaths::setWorkingDirectory(impl_->dir.path());
    AppPaths::setSettingsFilePath({}); // kelv.ini of this directory
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    AppPaths::setWorkingDirectory(impl_->previous);
    AppPaths::setSettingsFilePath({});
    delete impl_;
}

QString ScopedWorkingDirectory::path() const { return impl_->dir.path(); }

QString ScopedWorkingDirectory::file(const QString &name) const { return impl_->dir.filePath(name); }
