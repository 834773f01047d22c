// Base of every page that shows registers of the active switch.
//
// A page states its refresh policy and writes only its controls and calls
// into the core. The base holds the guards (page shown, a switch
// discovered), the wait cursor, the policy, and takes the active switch once
// per operation: every read and write of one refresh or one Update gets the
// same SwitchContext (registers of one identity, with that switch's port
// layout, the program's clock and rate table), handed in, never fetched from
// program-wide state by the page.
//
// Two refresh modes:
// - on the UI thread (the default): readSwitch() reads and fills the
//   controls; a failure it returns is reported with the page's texts;
// - on a worker (setWorkerRefresh()): the reads run on the page's worker and
//   what they read is handed to the UI thread in one step. The page is busy
//   from the start of a run until its result was shown; a refresh asked for
//   meanwhile is not started. startOnWorker() runs other long work (a save,
//   a script) under the same busy mark.
//
// A page whose controls are settings calls tracksSettings(): what the
// controls show after every read and every successful write is kept, and
// while the user's choices differ from it the page is marked as holding
// unapplied changes (its tab and its Update button show it). Every Update
// is reported (what, to which switch, when) through reportWrite().
#pragma once

#include "core/base/MacAddress.h"
#include "core/base/UiThread.h"
#include "core/switch/RegisterMessages.h"
#include "core/switch/SwitchContext.h"
#include "pages/PropertyPage.h"
#include "pages/SettingsSnapshot.h"

#include <QAbstractButton>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class SwitchPage : public PropertyPage {
    Q_OBJECT
public:
    enum class RefreshPolicy {
        EveryActivation,   // re-read whenever the page becomes visible
        WhenSwitchChanged, // only when the active switch is not the one shown
    };

    ~SwitchPage() override;

    // Re-reads the active switch. Does nothing before the page was first
    // shown, while no switch is discovered, or while the page is busy.
    void refresh();
    RefreshPolicy refreshPolicy() const { return policy_; }
    void refreshByKey() override { refresh(); }
    // A run on the page's worker has not been shown yet.
    bool isBusy() const { return worker_->isRunning(); }
    // Waits for the page's worker, keeping the UI's events flowing (tests,
    // and before reading what a run showed).
    void waitUntilIdle() { worker_->waitForFinished(); }

    bool hasUnappliedChanges() const override { return unapplied_; }
    // Presses the page's Update.
    bool applyChanges() override;
    void discardChanges() override;

protected:
    SwitchPage(const QString &caption, RefreshPolicy policy, QWidget *parent);

    // UI-thread refresh: the page's reads on one switch; fills the controls
    // and returns the failure that ended the reading, if any.
    virtual RegisterStatus readSwitch(const SwitchContext &sw);

    // Worker refresh: `read` runs on the worker (no widgets; it may stop
    // early when asked), `show` gets everything it read on the UI thread.
    template <typename Read, typename Show>
    void setWorkerRefresh(Read read, Show show) {
        workerRefresh_ = [this, read = std::move(read), show = std::move(show)](SwitchContext sw) {
            return startOnWorker(std::move(sw), read, [this, show](auto result) {
                show(std::move(result));
                takeSettings();
            });
        };
    }

    // The page's controls are settings that `update` (its Update button)
    // writes; call once, after the controls were built.
    void tracksSettings(QAbstractButton *update);
    // What an Update writes, for the status line: the caption as a subject
    // ("QoS configuration").
    virtual QString writeSubject() const;

    // Runs `work(sw, stopRequested)` on the page's worker and hands what it
    // returns to `show` on the UI thread. Returns false, starting nothing,
    // while the page is busy.
    template <typename Work, typename Show>
    bool startOnWorker(SwitchContext sw, Work work, Show show) {
        using Result = std::invoke_result_t<Work &, const SwitchContext &, const std::atomic<bool> &>;
        auto context = std::make_shared<SwitchContext>(std::move(sw));
        return startWork(
            [context, work = std::move(work), show = std::move(show), open = open_](const std::atomic<bool> &stop) {
                auto result = std::make_shared<Result>(work(*context, stop));
                runOnUiThread([&] {
                    if (*open) // not once the page began to close
                        show(std::move(*result));
                });
            });
    }

    // The active switch for one operation: nothing while no switch is
    // discovered. A page hands it on to the dialogs it opens.
    static std::optional<SwitchContext> switchForOperation();
    // The same whether a switch is discovered or not (a board on a production
    // line may answer before any discovery pass listed it).
    static SwitchContext switchAsItIs();

    // The page's texts for failed register operations (the standard ones by default).
    virtual const RegisterMessageTable &registerMessages() const;
    void reportRegisterError(const RegisterError &error);

    // An "Update": runs `write(sw)` on one snapshot of the active switch under
    // the wait cursor. `write` returns a RegisterResult<T>: a failure is
    // reported with the page's texts and nothing follows; on success
    // `afterWrite(value)` runs (if given), then the page refreshes. Nothing
    // while no switch is discovered.
    template <typename Write, typename Done>
    void updateSwitch(Write write, Done afterWrite) {
        std::optional<SwitchContext> sw = switchForOperation();
        if (!sw)
            return;
        std::optional<std::invoke_result_t<Write &, const SwitchContext &>> result;
        underWaitCursor([&] { result.emplace(write(*sw)); });
        reportWritten(sw->mac(), bool(*result));
        if (!*result)
            return reportRegisterError(result->error());
        takeSettings(); // written: what the page shows is now the switch's
        afterWrite(result->value());
        refresh();
    }
    template <typename Write>
    void updateSwitch(Write write) {
        updateSwitch(std::move(write), [](const auto &) {});
    }

    // The page shows this configuration-file section: a load into the active
    // switch refreshes the page.
    void showsConfigSection(const QString &sectionName);

    // Applies the refresh policy.
    void onSetActive() override;

private:
    bool startWork(WorkerTask::Work work);
    void reportWritten(const MacAddress &mac, bool ok);
    void takeSettings();
    void settingsChanged();
    static void underWaitCursor(const std::function<void()> &fn);

    RefreshPolicy policy_;
    std::optional<MacAddress> shownSwitch_;
    QString configSection_;
    std::function<bool(SwitchContext)> workerRefresh_;
    // Cleared when the page begins to close: a result that reaches the UI
    // thread after that is dropped.
    std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
    std::unique_ptr<WorkerTask> worker_;
    QPointer<QAbstractButton> updateButton_; // set by tracksSettings()
    SettingsSnapshot settings_;
    bool unapplied_ = false;
};
