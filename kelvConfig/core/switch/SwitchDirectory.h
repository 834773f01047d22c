// What the library has discovered: its switch database and its link
// database, read in one walk each. The library's directory by default;
// tests put a fake network in its place.
#pragma once

#include "core/base/MacAddress.h"

#include <QList>

struct DiscoveredSwitch {
    MacAddress mac;
    int chipId = 0;
    int vendorId = 0;
    int age = 0; // seconds since its last hello reply
    friend bool operator==(const DiscoveredSwitch &, const DiscoveredSwitch &) = default;
};

struct DiscoveredLink {
    MacAddress down;
    int downPort = 0; // chip port of the down-link switch
    MacAddress up;
    int upPort = 0;
    int age = 0;
    friend bool operator==(const DiscoveredLink &, const DiscoveredLink &) = default;
};

class SwitchDirectory {
public:
    virtual ~SwitchDirectory() = default;
    // In the library's order; the walk stops early if the database changes under it.
    virtual QList<DiscoveredSwitch> switches() const;
    virtual QList<DiscoveredLink> links() const;
};

SwitchDirectory &switchDirectory();
// Replaces the directory (null restores the library's); returns the previous one.
SwitchDirectory *setSwitchDirectory(SwitchDirectory *directory);
