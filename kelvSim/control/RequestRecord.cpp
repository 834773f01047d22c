#include "RequestRecord.h"

#include "ProtocolText.h"

#include <cstdio>
#include <cstdlib>

namespace kelvsim {

std::string formatRecord(const RequestRecord &r) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "seq=%llu ms=%lld op=0x%02x src=%s dst=%s key=0x%04x reg=0x%04x value=0x%x len=%zu result=%s",
                  static_cast<unsigned long long>(r.sequence), static_cast<long long>(r.timeMs), r.opcode,
                  formatMac(r.source).c_str(), formatMac(r.destination).c_str(), r.key, r.reg, r.value, r.length,
                  r.result.c_str());
    return text;
}

std::optional<RequestRecord> parseRecord(const std::string &line) {
    auto fields = keyValueFields(line);
    auto number = [&](const char *name, int base) -> std::optional<unsigned long long> {
        const auto found = fields.find(name);
        if (found == fields.end() || found->second.empty())
            return std::nullopt;
        char *end = nullptr;
        const unsigned long long value = std::strtoull(found->second.c_str(), &end, base);
        if (*end != '\0')
            return std::nullopt;
        return value;
    };
    const auto seq = number("seq", 10), ms = number("ms", 10), op = number("op", 16), key = number("key", 16),
               reg = number("reg", 16), value = number("value", 16), len = number("len", 10);
    const auto src = parseMac(fields["src"]), dst = parseMac(fields["dst"]);
    if (!seq || !ms || !op || !key || !reg || !value || !len || !src || !dst || !fields.count("result"))
        return std::nullopt;
    return RequestRecord{*seq,
                         static_cast<std::int64_t>(*ms),
                         *src,
                         *dst,
                         static_cast<std::uint8_t>(*op),
                         static_cast<std::uint16_t>(*key),
                         static_cast<std::uint16_t>(*reg),
                         static_cast<std::uint32_t>(*value),
                         static_cast<std::size_t>(*len),
                         fields["result"]};
}

} // namespace kelvsim
