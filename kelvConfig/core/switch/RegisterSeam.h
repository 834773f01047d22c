// The one way the program reaches a switch's registers.
//
// A SwitchRegisters object reads and writes the registers of one fixed switch
// identity. Every failure comes back as a RegisterError value that says which
// operation on which register of which switch failed; core code returns it and
// never shows anything, the GUI turns it into a message box in one place
// (widgets/RegisterErrorBox.h).
//
// Results follow one convention:
// - a read of one thing returns RegisterResult<T>: the value, or the error;
// - a read of several registers whose page shows what was read before a
//   failure returns RegisterReading<T>: what was read, and the failure;
// - a write returns RegisterStatus (RegisterResult<RegisterDone>), or
//   RegisterResult<T> when it has more to tell than success (a key change).
//
// The registers come from the library seam (SwitchLibrary.h), which tests
// replace with a fake network (tests/support/FakeSwitch.h).
#pragma once

#include "core/switch/SwitchIdentity.h"

#include <functional>
#include <memory>
#include <optional>
#include <variant>

enum class RegisterOp { Read, Write };

struct RegisterError {
    RegisterOp op = RegisterOp::Read;
    int reg = 0;
    int value = 0; // what a failed write tried to write; 0 for a read
    MacAddress mac;
    friend bool operator==(const RegisterError &, const RegisterError &) = default;
};

// A value of T, or the error that prevented it.
template <typename T>
class RegisterResult {
public:
    RegisterResult(T value) : state_(std::move(value)) {}
    RegisterResult(RegisterError error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return std::get<T>(state_); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    const RegisterError &error() const { return std::get<RegisterError>(state_); }

private:
    std::variant<T, RegisterError> state_;
};

struct RegisterDone {
    friend bool operator==(const RegisterDone &, const RegisterDone &) = default;
};
using RegisterValue = RegisterResult<int>;
using RegisterStatus = RegisterResult<RegisterDone>;
inline RegisterStatus registerDone() { return RegisterDone{}; }

// What a read of several registers got, and the failure that ended it (or
// that it went on past), if any.
template <typename T>
struct RegisterReading {
    T value{};
    std::optional<RegisterError> error;

    bool ok() const { return !error; }
    RegisterStatus status() const { return error ? RegisterStatus(*error) : registerDone(); }
};

class SwitchRegisters {
public:
    explicit SwitchRegisters(SwitchIdentity identity) : identity_(identity) {}
    virtual ~SwitchRegisters() = default;
    SwitchRegisters(const SwitchRegisters &) = delete;
    SwitchRegisters &operator=(const SwitchRegisters &) = delete;

    const SwitchIdentity &identity() const { return identity_; }
    const MacAddress &mac() const { return identity_.mac; }

    // Blocks until the switch answers or the library gives up.
    virtual RegisterValue read(int reg) = 0;
    // Writes the register. Over the wire a register that holds what was
    // written is read back until it shows the value (WriteConfirmation.h);
    // success means the switch has it, or for the others that it was sent.
    virtual RegisterStatus write(int reg, int value) = 0;
    // The write alone, never read back: success means sent.
    virtual RegisterStatus send(int reg, int value) { return write(reg, value); }

    // Reads reg, replaces its bits by change(value) and writes it back.
    RegisterStatus modify(int reg, const std::function<int(int)> &change);

protected:
    RegisterError readError(int reg) const { return {RegisterOp::Read, reg, 0, identity_.mac}; }
    RegisterError writeError(int reg, int value) const { return {RegisterOp::Write, reg, value, identity_.mac}; }

private:
    SwitchIdentity identity_;
};

// The registers of a switch identity, from switchLibrary().
std::unique_ptr<SwitchRegisters> switchRegisters(const SwitchIdentity &identity);
