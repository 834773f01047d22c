// Where kelvctl writes: the result on standard output (text or one JSON
// document), messages and progress on standard error. Colours only when
// standard output is a terminal (and NO_COLOR is not set), progress only
// when standard error is one, so a pipe gets plain text.
#pragma once

#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

class Output {
public:
    // The result to the descriptor `resultFd` (standard output, or a copy
    // of it), messages to standard error.
    static Output &console(int resultFd);
    // Into the given devices (tests); colours and progress as told.
    Output(QIODevice *out, QIODevice *err, bool colours, bool progress);

    bool colours() const { return colours_; }
    // Whether any result went to standard output yet.
    bool resultWritten() const { return resultWritten_; }

    void write(const QString &text); // as it is
    void writeJson(const QJsonDocument &document, bool oneLine = false);
    void error(const QString &message);   // "kelvctl: message"
    void warning(const QString &message); // "kelvctl: warning: message"
    // "what done/total" on one line of standard error, overwritten each
    // time; nothing when standard error is no terminal.
    void progress(const QString &what, int done, int total);
    // The same line with any text ("waiting 3 s: ...").
    void status(const QString &text);
    void endProgress();

    // The text in a colour (ANSI), or as it is without colours.
    enum class Colour { None, Green, Blue, Red };
    QString coloured(const QString &text, Colour colour) const;

private:
    void toErr(const QString &text);

    QIODevice *out_;
    QIODevice *err_;
    bool colours_;
    bool progress_;
    bool progressShown_ = false;
    bool resultWritten_ = false;
};

// Columns padded to their widest cell, two blanks apart, headers first; the
// colour of a cell comes from `colourOf(row, column)` when given. Widths
// count the text only, so coloured cells line up too.
QString textTable(const QStringList &headers, const QList<QStringList> &rows, const Output &output,
                  const std::function<Output::Colour(int row, int column)> &colourOf = {});
