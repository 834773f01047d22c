// Base of every page that shows registers of the active switch.
//
// The page states its refresh policy and writes only its reads (readSwitch)
// and its controls; the base holds the guards (page shown, a switch
// discovered), the wait cursor, one switch identity per refresh, the policy
// and the report of a failed read with the page's texts.
#pragma once

#include "core/base/MacAddress.h"
#include "core/switch/RegisterMessages.h"
#include "pages/PropertyPage.h"

#include <functional>
#include <optional>

class SwitchRegisters;

class SwitchPage : public PropertyPage {
    Q_OBJECT
public:
    enum class RefreshPolicy {
        EveryActivation,   // re-read whenever the page becomes visible
        WhenSwitchChanged, // only when the active switch is not the one shown
    };

    ~SwitchPage() override;

    // Re-reads the active switch under the wait cursor. Does nothing before
    // the page was first shown or while no switch is discovered.
    void refresh();
    RefreshPolicy refreshPolicy() const { return policy_; }
    void refreshByKey() override { refresh(); }

protected:
    SwitchPage(const QString &caption, RefreshPolicy policy, QWidget *parent);

    // The page's reads on one identity of the active switch; fills the
    // controls and returns the failure that ended the reading, if any.
    virtual std::optional<RegisterError> readSwitch(SwitchRegisters &registers) = 0;
    // The page's texts for failed reads (the standard ones by default).
    virtual const RegisterMessageTable &registerMessages() const;
    void reportRegisterError(const RegisterError &error);

    // An "Update": runs `write` on one identity of the active switch under
    // the wait cursor, then refreshes; a failure is reported with the page's
    // texts and no refresh follows. Nothing while no switch is discovered.
    void updateSwitch(const std::function<RegisterStatus(SwitchRegisters &registers)> &write);

    // The page shows this configuration-file section: a load into the active
    // switch refreshes the page.
    void showsConfigSection(const QString &sectionName);

    // Applies the refresh policy.
    void onSetActive() override;

private:
    RefreshPolicy policy_;
    std::optional<MacAddress> shownSwitch_;
    QString configSection_;
};
