#include "Settings.h"

#include "ProtocolNames.h"

#include <charconv>
#include <stdexcept>

namespace kelvsim {
namespace {

[[noreturn]] void fail(std::string_view what, std::string_view name, std::string_view value) {
    throw std::invalid_argument(std::string(what) + " '" + std::string(name) + "': bad value '" + std::string(value) +
                                "'");
}

Millis millis(std::string_view name, std::string_view value) {
    const auto number = parseNumber(value);
    if (!number || *number > 86'400'000)
        fail("setting", name, value);
    return static_cast<Millis>(*number);
}

std::optional<Millis> millisOrNever(std::string_view name, std::string_view value) {
    if (value == setting::Never)
        return std::nullopt;
    return millis(name, value);
}

unsigned percent(std::string_view name, std::string_view value) {
    const auto number = parseNumber(value);
    if (!number || *number > 100)
        fail("fault", name, value);
    return static_cast<unsigned>(*number);
}

unsigned count(std::string_view name, std::string_view value) {
    const auto number = parseNumber(value);
    if (!number || *number > 1'000'000)
        fail("fault", name, value);
    return static_cast<unsigned>(*number);
}

bool flag(std::string_view name, std::string_view value) {
    if (value == "1" || value == "yes" || value == "on" || value == "true")
        return true;
    if (value == "0" || value == "no" || value == "off" || value == "false")
        return false;
    fail("fault", name, value);
}

std::string neverOr(const std::optional<Millis> &ms) { return ms ? std::to_string(*ms) : std::string(setting::Never); }

} // namespace

std::optional<std::uint64_t> parseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty())
        return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

void applySetting(SimSettings &settings, std::string_view name, std::string_view value) {
    if (name == setting::RestartMs)
        settings.restartMs = millis(name, value);
    else if (name == setting::SaveMs)
        settings.saveMs = millisOrNever(name, value);
    else if (name == setting::MacAckMs)
        settings.macAckMs = millisOrNever(name, value);
    else if (name == setting::LateMs)
        settings.lateMs = millis(name, value);
    else
        throw std::invalid_argument("unknown setting '" + std::string(name) + "'");
}

void applyFault(FaultSettings &faults, std::string_view name, std::string_view value) {
    if (name == fault::Drop)
        faults.dropPercent = percent(name, value);
    else if (name == fault::Duplicate)
        faults.duplicatePercent = percent(name, value);
    else if (name == fault::Late)
        faults.latePercent = percent(name, value);
    else if (name == fault::Malformed)
        faults.malformedPercent = percent(name, value);
    else if (name == fault::Delay)
        faults.delayMs = millis(name, value);
    else if (name == fault::CopyDelay)
        faults.copyDelayMs = millis(name, value);
    else if (name == fault::Silent)
        faults.silent = flag(name, value);
    else if (name == fault::DropRequest)
        faults.requestDropPercent = percent(name, value);
    else if (name == fault::DropNextReply)
        faults.dropNextReplies = count(name, value);
    else if (name == fault::DropNextRequest)
        faults.dropNextRequests = count(name, value);
    else
        throw std::invalid_argument("unknown fault '" + std::string(name) + "'");
}

std::string describe(const SimSettings &settings) {
    return "restart_ms=" + std::to_string(settings.restartMs) + " save_ms=" + neverOr(settings.saveMs) +
           " mac_ack_ms=" + neverOr(settings.macAckMs) + " late_ms=" + std::to_string(settings.lateMs);
}

std::string describe(const FaultSettings &faults) {
    auto field = [](const char *name, auto value) { return std::string(name) + "=" + std::to_string(value); };
    return field(fault::Drop, faults.dropPercent) + " " + field(fault::Duplicate, faults.duplicatePercent) + " " +
           field(fault::Late, faults.latePercent) + " " + field(fault::Malformed, faults.malformedPercent) + " " +
           field(fault::Delay, faults.delayMs) + " " + field(fault::CopyDelay, faults.copyDelayMs) + " " +
           field(fault::Silent, int(faults.silent)) + " " + field(fault::DropRequest, faults.requestDropPercent) + " " +
           field(fault::DropNextReply, faults.dropNextReplies) + " " +
           field(fault::DropNextRequest, faults.dropNextRequests);
}

} // namespace kelvsim
