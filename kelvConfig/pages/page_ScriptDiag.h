// The "Script" page: a service console that reads and writes registers of
// the active switch, and of the PHYs behind its chip, one command at a time
// or from a script file, each result appended to the output list.
//
// The console is locked when the program starts: "Run" and "Run Script"
// stay disabled until the unlock code ([APPLICATION] scriptUnlockCode,
// "gondola" by default) is entered on the command line; then they stay
// enabled for the rest of the run. Commands run on the page's worker, so
// the window stays responsive through a PHY command's second and a switch
// that does not answer; a running script shows its progress and "Stop"
// ends it after the current line. Every command adds one line to the
// output, an empty one for a command without a result text (no words, or
// "get" alone), so a script's output lines pair with its lines.
//
// After a command from the command line has run, its text stays there,
// selected, so the next one typed replaces it; Up and Down walk the
// commands run so far.
#pragma once

#include "core/diag/CommandHistory.h"
#include "pages/SwitchPage.h"

#include <QElapsedTimer>

#include <memory>

class CEnterEdit;
class QLabel;
class QListWidget;
class QPushButton;

class Cpage_ScriptDiag : public SwitchPage {
    Q_OBJECT
public:
    explicit Cpage_ScriptDiag(QWidget *parent = nullptr);
    ~Cpage_ScriptDiag() override;

    // Enter on the command line and "Run": unlocks the console, or runs the line.
    void runCommandLine();
    // "Run Script": a file chosen in the open-file dialog, line by line.
    void runScriptFile();
    // "Stop": the running script ends after its current line.
    void stopScript();
    bool isScriptRunning() const { return running_ == Running::Script; }

protected:
    // Up and Down on the command line.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A script run ended (done or stopped); its last line is shown.
    void scriptFinished();

private:
    enum class Running { Nothing, Command, Script };
    // Output lines a running script has handed over and the page has not
    // shown yet: the worker never waits for the list, and the list takes
    // every line that came in since it last looked in one go.
    struct PendingOutput;

    // Starts work on the worker once the previous run has handed over its
    // last result.
    template <typename Work, typename Show>
    bool start(Running what, Work work, Show show);
    void runEnded(); // the run handed over its last result
    void addOutputLine(const QString &text);
    void appendOutput(const QString &text);
    void showPendingOutputSoon();
    void showPendingOutput();
    void showProgress(int done, int total);
    void updateButtons();
    // The command `line` has run: the command line holds it selected.
    void selectRunCommand(const QString &line);

    CEnterEdit *command_;
    QPushButton *run_;
    QPushButton *runScript_;
    QPushButton *stop_;
    QLabel *progress_;
    QListWidget *output_;
    Running running_ = Running::Nothing;
    QString runningScript_; // its file name, for the progress
    // Set while the page lives: a line's hand-over from the worker is dropped after.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<bool>> stopRequested_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<PendingOutput> pending_;
    QElapsedTimer outputShown_;
    CommandHistory history_;
};
