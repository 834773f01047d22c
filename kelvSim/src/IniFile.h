// A small reader for INI text: [sections], key = value lines, ';' and '#'
// comments. Keeps every entry in file order with its line number, so that
// repeated keys survive and errors can point at the line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace kelvsim {

struct IniEntry {
    std::string key;
    std::string value;
    int line = 0;
};

struct IniSection {
    std::string name; // the text between the brackets, trimmed
    int line = 0;
    std::vector<IniEntry> entries;
};

class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws ProfileError "<origin>:<line>: <problem>" on a malformed line.
// Entries before the first section go to a section with an empty name.
std::vector<IniSection> parseIni(const std::string &text, const std::string &origin);

} // namespace kelvsim
