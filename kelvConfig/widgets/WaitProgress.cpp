#include "widgets/WaitProgress.h"

#include "core/base/Clock.h"

#include <QApplication>
#include <QProgressDialog>

namespace {

class WaitProgress : public WaitDisplay {
public:
    explicit WaitProgress(const QString &what)
        : dialog_(what + QStringLiteral("..."), QString(), 0, 0, QApplication::activeWindow()) {
        dialog_.setObjectName(QStringLiteral("waitProgress"));
        dialog_.setWindowTitle(QStringLiteral("Please wait"));
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setCancelButton(nullptr);
        dialog_.setMinimumDuration(0);
        dialog_.show();
    }

private:
    QProgressDialog dialog_;
};

} // namespace

void installWaitProgress() {
    setWaitDisplayFactory([](const QString &what, Clock::Duration) { return std::make_unique<WaitProgress>(what); });
}
