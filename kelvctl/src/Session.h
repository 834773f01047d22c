// One run of kelvctl: its command line, its output and writer, the library
// seam in front of the library it is handed, the settings file, and the
// adapter it opens. Everything
// the command line names is checked (Inputs.h) before the adapter is
// opened, so bad input sends nothing.
#pragma once

#include "CommandLine.h"
#include "Inputs.h"
#include "Output.h"
#include "ToolLibrary.h"
#include "Writer.h"

#include "core/switch/PortMap.h"
#include "core/switch/RegisterSeam.h"

#include <QList>

#include <memory>
#include <optional>

class Session {
public:
    // Reads the key file, puts the run's library seam in front of `library`
    // and starts the core from the settings file (as the program does).
    Session(const Invocation &invocation, Output &output, SwitchLibrary &library = switchLibrary());
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const Invocation &invocation() const { return invocation_; }
    Output &output() { return output_; }
    // Writes a result as the command line asks (text, JSON, Prometheus).
    void write(const Result &result) { writerOf(invocation_.format).write(output_, result); }
    ToolLibrary &library() { return *library_; }
    IniFile::Snapshot settings() const;

    // The switch the command line names.
    SwitchTarget namedSwitch() const;
    SwitchTarget targetOf(const MacAddress &mac) const;

    // Opens the adapter -i names, or the only one there is. Throws bad
    // input for a name the library does not offer or a choice to make, and
    // ExitNoAdapter (with the reason and the hint about the right to
    // capture) when it cannot be opened.
    void openAdapter();
    // Sends the hellos of a discovery (the unicast list from the settings
    // file's switch list, then a broadcast) and waits --wait seconds for the
    // replies. Returns the switches the library knows then.
    QList<SwitchTarget> discoverNetwork();

    // The registers of a switch, with its key from the settings file.
    std::unique_ptr<SwitchRegisters> registersOf(const MacAddress &mac);
    // The switch the command line names, after the adapter is opened and
    // its port layout read; throws the switch's failure.
    struct NamedSwitch {
        SwitchTarget target;
        std::unique_ptr<SwitchRegisters> registers;
        PortLayout layout;
    };
    NamedSwitch openNamedSwitch();
    // "switch X: reading register 0x0206 got no answer"
    static QString failureText(const SwitchTarget &target, const RegisterError &error);
    // Throws ExitSwitchFailed naming the first failure on the switch, if any.
    void requireNoFailure(const SwitchTarget &target);

private:
    Invocation invocation_;
    Output &output_;
    std::unique_ptr<ToolLibrary> library_;
};

// The hint that goes with an adapter that cannot be opened.
QString captureRightHint();
