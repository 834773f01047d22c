// The texts that report a failed register operation. Each page keeps a table
// of rules beside its code; the first rule that matches the operation and the
// register gives the text and the caption. The GUI shows the result
// (widgets/RegisterErrorBox.h); core code only returns the error.
#pragma once

#include "core/switch/RegisterSeam.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct RegisterMessage {
    QString text;
    QString caption;
    friend bool operator==(const RegisterMessage &, const RegisterMessage &) = default;
};

struct RegisterMessageRule {
    std::optional<RegisterOp> op; // any operation when empty
    std::optional<int> reg;       // any register when empty
    std::function<RegisterMessage(const RegisterError &)> message;
};
using RegisterMessageTable = QList<RegisterMessageRule>;

// A rule with a fixed text.
RegisterMessageRule fixedMessage(std::optional<RegisterOp> op, std::optional<int> reg, const QString &text,
                                 const QString &caption);

// The pages' usual texts: "get register error" for a read, "Set register
// error" for a write, both with the caption "error".
const RegisterMessageTable &standardRegisterMessages();

// The message of the first matching rule; the standard one when none matches.
RegisterMessage registerMessage(const RegisterError &error, const RegisterMessageTable &table);

// "MAC= 0A:1B:2C:3D:4E:5F address=0x608 "
QString macEqualsAddressText(const RegisterError &error);
// "MAC:a:1b:2c:3d:4e:5f address=0x609 " (bytes without leading zeros)
QString macColonAddressText(const RegisterError &error);
