// One MAC type at the test boundary: the program's MacAddress. Texts and the
// simulator's byte arrays convert here.
#pragma once

#include "core/base/MacAddress.h"

#include "MacAddress.h" // kelvSim's

inline ::MacAddress testMac(const QString &text) { return *::MacAddress::fromText(text); }
inline kelvsim::MacAddress simMac(const ::MacAddress &mac) { return mac.bytes; }
inline kelvsim::MacAddress simMac(const QString &text) { return testMac(text).bytes; }

// Readable QStrings in GoogleTest failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE
