#include "Output.h"

#include <QFile>

#include <algorithm>
#include <unistd.h>

namespace {

QIODevice *openDescriptor(int fd) {
    auto *file = new QFile; // lives for the process
    file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return file;
}

bool coloursWanted(int fd) { return ::isatty(fd) && qEnvironmentVariableIsEmpty("NO_COLOR"); }

} // namespace

Output &Output::console(int resultFd) {
    static Output console(openDescriptor(resultFd), openDescriptor(STDERR_FILENO), coloursWanted(resultFd),
                          ::isatty(STDERR_FILENO));
    return console;
}

Output::Output(QIODevice *out, QIODevice *err, bool colours, bool progress)
    : out_(out), err_(err), colours_(colours), progress_(progress) {}

void Output::write(const QString &text) {
    endProgress();
    resultWritten_ = resultWritten_ || !text.isEmpty();
    out_->write(text.toUtf8());
}

void Output::writeJson(const QJsonDocument &document, bool oneLine) {
    endProgress();
    resultWritten_ = true;
    out_->write(document.toJson(oneLine ? QJsonDocument::Compact : QJsonDocument::Indented));
    if (oneLine)
        out_->write("\n");
}

void Output::toErr(const QString &text) { err_->write(text.toUtf8()); }

void Output::error(const QString &message) {
    endProgress();
    toErr(QStringLiteral("kelvctl: %1\n").arg(message));
}

void Output::warning(const QString &message) {
    endProgress();
    toErr(QStringLiteral("kelvctl: warning: %1\n").arg(message));
}

void Output::progress(const QString &what, int done, int total) {
    status(QStringLiteral("%1 %2/%3").arg(what).arg(done).arg(total));
}

void Output::status(const QString &text) {
    if (!progress_)
        return;
    toErr(QStringLiteral("\r\x1b[K") + text);
    progressShown_ = true;
}

void Output::endProgress() {
    if (!progressShown_)
        return;
    toErr(QStringLiteral("\r\x1b[K"));
    progressShown_ = false;
}

QString Output::coloured(const QString &text, Colour colour) const {
    if (!colours_ || colour == Colour::None || text.isEmpty())
        return text;
    const char *code = colour == Colour::Green ? "32" : colour == Colour::Blue ? "34" : "31";
    return QStringLiteral("\x1b[%1m%2\x1b[0m").arg(QLatin1String(code), text);
}

QString textTable(const QStringList &headers, const QList<QStringList> &rows, const Output &output,
                  const std::function<Output::Colour(int row, int column)> &colourOf) {
    QList<qsizetype> widths;
    for (const QString &header : headers)
        widths.append(header.size());
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    const auto line = [&](const QStringList &cells, int row) {
        QString text;
        for (qsizetype c = 0; c < widths.size(); ++c) {
            const QString cell = c < cells.size() ? cells[c] : QString();
            const bool last = c + 1 == widths.size();
            const Output::Colour colour = row >= 0 && colourOf ? colourOf(row, int(c)) : Output::Colour::None;
            text += output.coloured(cell, colour);
            if (!last)
                text += QString(widths[c] - cell.size() + 2, QLatin1Char(' '));
        }
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text + QLatin1Char('\n');
    };
    QString table = line(headers, -1);
    for (qsizetype r = 0; r < rows.size(); ++r)
        table += line(rows[r], int(r));
    return table;
}
