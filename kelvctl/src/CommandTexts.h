// Texts and values that several commands' results share.
#pragma once

#include "Inputs.h"

#include <QJsonObject>

#include <cstdint>

// What a confirmed write that the switch still does not show reports:
// "switch ...: register 0x0607 reads 0x2 after writing 0x12 (sent 3 times)".
QString unconfirmedWriteText(const SwitchTarget &target, int reg, std::uint32_t readBack, std::uint32_t value);

// {"mac": "02:00:00:00:10:01", "name": "core"}; the name is null when the
// settings file has none.
QJsonObject switchJson(const SwitchTarget &target);
