// libFuzzer target: any bytes as a script file of the script console, read
// from disk and run line by line on a register set.
//
// Checked, besides memory safety: the file reads as scriptLines of its
// bytes; a carriage return ends each line and no line holds one, nor a line
// feed or the end-of-file mark; the lines are the bytes without those, up to
// the last carriage return. Each line's command gives a known code; a line
// above the longest one the console takes, or one whose first word is no
// command, touches no register; a "get" reads at most one register unless
// it reads a PHY, and a plain "set" writes exactly one: the address and
// value its words read as.
#include "core/diag/ScriptFile.h"
#include "core/diag/ScriptInterpreter.h"
#include "support/FuzzRegisters.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

QList<QByteArrayView> wordsOf(QByteArrayView line) {
    QList<QByteArrayView> words;
    for (qsizetype i = 0; i < line.size();) {
        auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
        while (i < line.size() && separator(line[i]))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !separator(line[i]))
            ++i;
        if (i > start)
            words.append(line.sliced(start, i - start));
    }
    return words;
}

constexpr qsizetype MaxLinesRun = 256; // enough to reach every kind of line

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const QString path = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return fuzzScratchFile("fuzz.txt");
    }();
    const QByteArrayView input(data, qsizetype(size));
    writeFuzzScratchFile(path, input);
    const std::optional<QList<QByteArray>> lines = readScriptFile(path);
    require(lines.has_value(), "a small regular file reads");
    require(*lines == scriptLines(input), "the file reads as its bytes");

    require(lines->size() == input.count('\r'), "one line per carriage return");
    QByteArray kept;
    const qsizetype end = input.lastIndexOf('\r');
    for (char c : input.first(end + 1))
        if (c != '\n' && c != '\x1a' && c != '\r')
            kept.append(c);
    QByteArray joined;
    for (const QByteArray &line : *lines) {
        require(!line.contains('\r') && !line.contains('\n') && !line.contains('\x1a'), "a line holds no line end");
        joined += line;
    }
    require(joined == kept, "the lines are the bytes without the line ends");

    NoWaitClock clock;
    for (qsizetype i = 0; i < lines->size() && i < MaxLinesRun; ++i) {
        const QByteArray &line = lines->at(i);
        FuzzRegisters registers;
        ScriptInterpreter interpreter(registers, clock);
        const ScriptResult result = interpreter.run(line);
        require(result.code == ScriptCode::Done || result.code == ScriptCode::AccessFailed ||
                    result.code == ScriptCode::BadCommand,
                "a known code");
        const QList<QByteArrayView> words = wordsOf(line);
        const bool command = !words.isEmpty() && (words[0] == "get" || words[0] == "set");
        if (line.size() > ScriptInterpreter::MaxLineLength || !command) {
            require(registers.accesses.isEmpty(), "no register access for a line that is no command");
            require(result.code == (words.isEmpty() && line.size() <= ScriptInterpreter::MaxLineLength
                                        ? ScriptCode::Done
                                        : ScriptCode::BadCommand),
                    "an empty line is nothing, anything else that is no command a bad command");
            continue;
        }
        const bool phy = words.size() >= 2 && words[1] == "phy";
        if (words[0] == "get" && !phy)
            require(registers.accesses.size() == (words.size() >= 2 ? 1 : 0), "a get reads one register");
        if (words[0] == "set" && !phy) {
            if (words.size() < 3) {
                require(registers.accesses.isEmpty() && result.code == ScriptCode::BadCommand,
                        "a set without a value is a bad command");
            } else {
                require(registers.accesses.size() == 1 && registers.accesses[0].write, "a set writes once");
                require(registers.accesses[0].reg == int(scriptNumber(words[1])) &&
                            registers.accesses[0].value == int(scriptNumber(words[2])),
                        "a set writes its address and value");
            }
        }
        require(registers.accesses.size() <= 4, "a PHY access takes a few register accesses");
    }
    return 0;
}
