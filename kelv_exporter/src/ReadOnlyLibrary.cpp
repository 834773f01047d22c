#include "ReadOnlyLibrary.h"

class ReadOnlyRegisters : public SwitchRegisters {
public:
    ReadOnlyRegisters(ReadOnlyLibrary &library, std::unique_ptr<SwitchRegisters> inner)
        : SwitchRegisters(inner->identity()), library_(library), inner_(std::move(inner)) {}

    RegisterValue read(int reg) override {
        RegisterValue value = inner_->read(reg);
        ++library_.reads_;
        if (!value)
            ++library_.failedReads_;
        return value;
    }

    RegisterStatus write(int reg, int value) override {
        ++library_.refusedWrites_;
        return writeError(reg, value);
    }

private:
    ReadOnlyLibrary &library_;
    std::unique_ptr<SwitchRegisters> inner_;
};

ReadOnlyLibrary::ReadOnlyLibrary(std::optional<int> key)
    : key_(key), inner_(switchLibrary()), previous_(setSwitchLibrary(this)) {}

ReadOnlyLibrary::~ReadOnlyLibrary() { setSwitchLibrary(previous_); }

void ReadOnlyLibrary::setUnicastList(const QList<UnicastTarget> &targets) {
    QList<UnicastTarget> keyed = targets;
    for (UnicastTarget &target : keyed)
        target.authKey = keyFor(target.authKey);
    inner_.setUnicastList(keyed);
}

std::unique_ptr<SwitchRegisters> ReadOnlyLibrary::registers(const SwitchIdentity &identity) {
    SwitchIdentity keyed = identity;
    keyed.authKey = keyFor(identity.authKey);
    return std::make_unique<ReadOnlyRegisters>(*this, inner_.registers(keyed));
}
