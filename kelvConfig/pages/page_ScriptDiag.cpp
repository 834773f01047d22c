#include "pages/page_ScriptDiag.h"

#include "core/diag/ScriptConsole.h"
#include "core/diag/ScriptFile.h"
#include "core/diag/ScriptRun.h"
#include "core/files/Settings.h"
#include "widgets/AccessibleNames.h"
#include "widgets/EnterEdit.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/NamedButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>

namespace {

// The list shows one line per command: a result text's closing line feed
// belongs to the text, not to the list.
QString listLine(QString text) {
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

constexpr qint64 OutputIntervalMs = 20;

// Every file: "*.*" would hide the names without a dot.
const QString ScriptFileFilter = QStringLiteral("ALL(*)");

} // namespace

struct Cpage_ScriptDiag::PendingOutput {
    std::mutex mutex;
    QStringList lines;
    int done = 0;
    int total = 0;
    bool showPosted = false; // a call of showPendingOutput() is on its way
};

Cpage_ScriptDiag::Cpage_ScriptDiag(QWidget *parent)
    : SwitchPage(QStringLiteral("Script"), RefreshPolicy::WhenSwitchChanged, parent), command_(new CEnterEdit(this)),
      run_(namedButton(QStringLiteral("Run"), QStringLiteral("runCommand"), this)),
      runScript_(namedButton(QStringLiteral("Run Script"), QStringLiteral("runScript"), this)),
      stop_(namedButton(QStringLiteral("Stop"), QStringLiteral("stopScript"), this)), progress_(new QLabel(this)),
      output_(new QListWidget(this)), pending_(std::make_shared<PendingOutput>()) {
    setObjectName(QStringLiteral("scriptPage"));
    command_->setObjectName(QStringLiteral("commandLine"));
    command_->setMaxLength(ScriptConsoleState::MaxCommandLength);
    auto *commandLabel = new QLabel(QStringLiteral("Command:"), this);
    nameInputByLabel(command_, commandLabel);
    run_->setAccessibleName(QStringLiteral("Run the command line"));
    stop_->setAccessibleName(QStringLiteral("Stop the script after its current line"));
    // A text, not a progress bar: a bar repaints at once on every change,
    // which would cost a long script more than its register traffic.
    progress_->setObjectName(QStringLiteral("scriptProgress"));
    progress_->setAccessibleName(QStringLiteral("Script progress"));
    output_->setObjectName(QStringLiteral("scriptOutput"));
    output_->setAccessibleName(QStringLiteral("Script output"));
    output_->setSelectionMode(QAbstractItemView::NoSelection);
    output_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    output_->setUniformItemSizes(true); // long scripts: the list keeps up

    connect(command_, &CEnterEdit::editComplete, this, &Cpage_ScriptDiag::runCommandLine);
    command_->installEventFilter(this);
    connect(run_, &QPushButton::clicked, this, &Cpage_ScriptDiag::runCommandLine);
    connect(runScript_, &QPushButton::clicked, this, &Cpage_ScriptDiag::runScriptFile);
    connect(stop_, &QPushButton::clicked, this, &Cpage_ScriptDiag::stopScript);

    auto *commandRow = new QHBoxLayout;
    commandRow->addWidget(commandLabel);
    commandRow->addWidget(command_, 1);
    commandRow->addWidget(run_);
    commandRow->addWidget(runScript_);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(progress_, 1);
    progressRow->addWidget(stop_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(commandRow);
    layout->addWidget(output_, 1);
    layout->addLayout(progressRow);
    updateButtons();
}

Cpage_ScriptDiag::~Cpage_ScriptDiag() {
    *alive_ = false;
    *stopRequested_ = true;
}

void Cpage_ScriptDiag::updateButtons() {
    const bool unlocked = scriptConsole().isUnlocked();
    run_->setEnabled(unlocked && running_ == Running::Nothing);
    runScript_->setEnabled(unlocked && running_ == Running::Nothing);
    stop_->setEnabled(running_ == Running::Script && !*stopRequested_);
    stop_->setVisible(running_ == Running::Script);
}

template <typename Work, typename Show>
bool Cpage_ScriptDiag::start(Running what, Work work, Show show) {
    std::optional<SwitchContext> sw = switchForOperation();
    if (!sw)
        return false;
    // The previous run has shown its result; its worker may still be ending.
    if (isBusy())
        waitUntilIdle();
    running_ = what;
    *stopRequested_ = false;
    if (!startOnWorker(std::move(*sw), std::move(work), std::move(show))) {
        running_ = Running::Nothing;
        return false;
    }
    updateButtons();
    return true;
}

void Cpage_ScriptDiag::runEnded() {
    running_ = Running::Nothing;
    updateButtons();
}

void Cpage_ScriptDiag::runCommandLine() {
    const QString line = command_->text().left(ScriptConsoleState::MaxCommandLength);
    if (!scriptConsole().isUnlocked()) {
        // A wrong code is not told.
        if (scriptConsole().tryUnlock(line, scriptUnlockCode())) {
            command_->clear();
            updateButtons();
        }
        return;
    }
    if (running_ != Running::Nothing)
        return;
    const QByteArray bytes = line.toUtf8();
    const bool started = start(
        Running::Command,
        [bytes](const SwitchContext &sw, const std::atomic<bool> &) {
            ScriptInterpreter interpreter(sw.registers(), sw.clock());
            return commandLineOutput(interpreter.run(bytes));
        },
        [this, line](const QString &output) {
            appendOutput(output);
            progress_->clear();
            runEnded();
            selectRunCommand(line);
        });
    if (!started)
        return;
    history_.add(line);
    // Shown until the result comes: a PHY command takes a second.
    progress_->setText(QStringLiteral("Running %1").arg(line.trimmed()));
}

void Cpage_ScriptDiag::selectRunCommand(const QString &line) {
    if (command_->text() != line)
        return; // the user began the next one while this one ran
    // Back from "Run" (disabled while the command ran), unless the user went
    // on elsewhere meanwhile.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || isAncestorOf(focus))
        command_->setFocus(Qt::OtherFocusReason);
    command_->selectAll();
}

bool Cpage_ScriptDiag::eventFilter(QObject *watched, QEvent *event) {
    if (watched != command_ || event->type() != QEvent::KeyPress)
        return SwitchPage::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    const std::optional<QString> line = key == Qt::Key_Up ? history_.older(command_->text()) : history_.newer();
    if (line)
        command_->setText(*line);
    return true;
}

void Cpage_ScriptDiag::runScriptFile() {
    if (!scriptConsole().isUnlocked() || running_ != Running::Nothing || !switchesDiscovered())
        return;
    const QString path =
        chooseOpenFileName(this, QStringLiteral("Run Script"),
                           AppPaths::openDialogStart(scriptConsole().lastScriptFile()), ScriptFileFilter);
    if (path.isEmpty())
        return;
    scriptConsole().setLastScriptFile(path);
    const std::optional<QList<QByteArray>> lines = readScriptFile(path);
    if (!lines) {
        showMessageBox(QStringLiteral("file %1 not exist!!").arg(path), QStringLiteral("warning"), QMessageBox::Warning,
                       QMessageBox::Ok, this);
        return;
    }
    {
        std::lock_guard lock(pending_->mutex);
        pending_->lines.clear();
        pending_->done = 0;
        pending_->total = int(lines->size());
    }
    runningScript_ = QFileInfo(path).fileName();
    showProgress(0, int(lines->size()));
    const auto alive = alive_;
    const auto stopAsked = stopRequested_;
    const auto pending = pending_;
    const bool started = start(
        Running::Script,
        [this, lines = *lines, alive, stopAsked, pending](const SwitchContext &sw, const std::atomic<bool> &stop) {
            ScriptInterpreter interpreter(sw.registers(), sw.clock());
            const ScriptRunEnd end = runScript(
                interpreter, sw.clock(), lines,
                [&](const ScriptLineDone &line) {
                    bool post = false;
                    {
                        std::lock_guard lock(pending->mutex);
                        pending->lines << line.output;
                        pending->done = line.index + 1;
                        pending->total = line.lineCount;
                        post = !std::exchange(pending->showPosted, true);
                    }
                    if (post)
                        QMetaObject::invokeMethod(
                            this,
                            [this, alive] {
                                if (*alive)
                                    showPendingOutputSoon();
                            },
                            Qt::QueuedConnection);
                },
                [&] { return stop.load() || stopAsked->load(); });
            std::lock_guard lock(pending->mutex);
            return std::make_pair(end, pending->done);
        },
        [this, total = int(lines->size())](const std::pair<ScriptRunEnd, int> &result) {
            showPendingOutput();
            const bool stopped = result.first == ScriptRunEnd::Stopped;
            progress_->setText(stopped
                                   ? QStringLiteral("Script stopped after %1 of %2 lines").arg(result.second).arg(total)
                                   : QStringLiteral("Script done: %1 lines").arg(total));
            runEnded();
            emit scriptFinished();
        });
    if (!started)
        progress_->clear();
}

void Cpage_ScriptDiag::stopScript() {
    if (running_ != Running::Script)
        return;
    *stopRequested_ = true;
    progress_->setText(QStringLiteral("Stopping after the current line..."));
    updateButtons();
}

void Cpage_ScriptDiag::addOutputLine(const QString &text) {
    auto *item = new QListWidgetItem(listLine(text));
    item->setData(Qt::UserRole, text); // the result text as the interpreter gave it
    output_->addItem(item);
}

void Cpage_ScriptDiag::appendOutput(const QString &text) {
    addOutputLine(text);
    output_->scrollToBottom();
}

// The list is updated at most every OutputIntervalMs, so a fast script
// leaves the UI thread (and the machine) to the script; what a slow line
// hands over is shown at once.
void Cpage_ScriptDiag::showPendingOutputSoon() {
    const qint64 since = outputShown_.isValid() ? outputShown_.elapsed() : OutputIntervalMs;
    if (since >= OutputIntervalMs)
        return showPendingOutput();
    QTimer::singleShot(int(OutputIntervalMs - since), this, [this, alive = alive_] {
        if (*alive)
            showPendingOutput();
    });
}

void Cpage_ScriptDiag::showPendingOutput() {
    QStringList lines;
    int done = 0;
    int total = 0;
    {
        std::lock_guard lock(pending_->mutex);
        lines.swap(pending_->lines);
        done = pending_->done;
        total = pending_->total;
        pending_->showPosted = false;
    }
    outputShown_.start();
    if (lines.isEmpty())
        return;
    for (const QString &line : lines)
        addOutputLine(line);
    output_->scrollToBottom();
    showProgress(done, total);
}

void Cpage_ScriptDiag::showProgress(int done, int total) {
    progress_->setText(QStringLiteral("Running %1: line %2 of %3").arg(runningScript_).arg(done).arg(total));
}
