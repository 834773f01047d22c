#include "ProtocolText.h"

#include <sstream>

namespace kelvsim {

std::string hexText(std::uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

std::map<std::string, std::string> keyValueFields(const std::string &line) {
    std::map<std::string, std::string> out;
    std::istringstream words(line);
    for (std::string word; words >> word;)
        if (const auto equals = word.find('='); equals != std::string::npos)
            out[word.substr(0, equals)] = word.substr(equals + 1);
    return out;
}

} // namespace kelvsim
