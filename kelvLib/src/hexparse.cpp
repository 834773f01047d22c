#include "hexparse.h"

#include <cstring>
#include <string>

namespace kelv {
namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0; // letters beyond f are accepted and count as 0
}

bool isGroupChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Parses one group as "0x<group>"; an empty group fails with -3.
int parseGroup(const std::string &group, std::uint8_t *out, int &written, int count) {
    std::uint32_t value = 0;
    if (hexStrToInt(("0x" + group).c_str(), &value) != 0)
        return -3;
    if (written < count)
        out[written] = static_cast<std::uint8_t>(value & 0xFF);
    ++written;
    return 0;
}

} // namespace

int hexStrToInt(const char *text, std::uint32_t *value) {
    if (text == nullptr || std::strlen(text) < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return -1;
    std::uint32_t v = 0;
    for (const char *p = text + 2; *p; ++p)
        v = v * 16u + static_cast<std::uint32_t>(hexDigit(*p));
    *value = v;
    return 0;
}

int atoHexStr(const char *text, std::uint8_t *out, int count) {
    if (text == nullptr || out == nullptr)
        return -1;
    const char *lastColon = std::strrchr(text, ':');
    std::string group;
    int colons = 0;
    int written = 0;
    for (const char *p = text; *p; ++p) {
        const char c = *p;
        if (c == ':') {
            if (int rc = parseGroup(group, out, written, count); rc != 0)
                return rc;
            group.clear();
            ++colons;
            continue;
        }
        if (!isGroupChar(c))
            return -1;
        // A third character ends the parse at once, except in the last group,
        // whose length is judged only after the number of groups.
        if (group.size() == 2 && lastColon != nullptr && p < lastColon)
            return -2;
        group += c;
    }
    if (colons != count - 1)
        return -1;
    if (group.size() > 2)
        return -2;
    return parseGroup(group, out, written, count);
}

} // namespace kelv
