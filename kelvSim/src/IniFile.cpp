#include "IniFile.h"

#include <sstream>

namespace kelvsim {
namespace {

std::string trim(const std::string &text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A comment starts a line or follows a blank: "value ; note".
std::string stripComment(const std::string &line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((line[i] == ';' || line[i] == '#') && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

} // namespace

std::vector<IniSection> parseIni(const std::string &text, const std::string &origin) {
    std::vector<IniSection> sections(1);
    std::istringstream input(text);
    std::string raw;
    int number = 0;
    while (std::getline(input, raw)) {
        ++number;
        const std::string line = trim(stripComment(raw));
        if (line.empty())
            continue;
        const auto where = origin + ":" + std::to_string(number) + ": ";
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3)
                throw ProfileError(where + "bad section header '" + line + "'");
            sections.push_back({trim(line.substr(1, line.size() - 2)), number, {}});
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0)
            throw ProfileError(where + "expected 'key = value', got '" + line + "'");
        sections.back().entries.push_back({trim(line.substr(0, equals)), trim(line.substr(equals + 1)), number});
    }
    return sections;
}

} // namespace kelvsim
