// The topology as DOT text, read back by a small DOT reader and rendered by
// Graphviz: every device once with its shape and label (names with quotes
// and backslashes survive), every connection from the upper device to the
// lower one with both port numbers, second paths dashed and labelled, and
// Graphviz ranks the tree from the same top downwards.
#include "core/status/TopologyDot.h"
#include "support/TestMac.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace {

const MacAddress kCore = testMac("02:00:00:00:10:01");
const MacAddress kAccess = testMac("02:00:00:00:10:02");
const MacAddress kEdge = testMac("02:00:00:00:10:03");
const MacAddress kSpare = testMac("02:00:00:00:10:04");
const MacAddress kUnmanaged = testMac("02:00:5E:00:00:FE");

// The demo's switches behind an unmanaged switch, edge cabled twice to core
// (one cable its tree link, the other redundant) and once to access (a
// loop), and a switch on its own.
TopologyGraph demoGraph() {
    TopologyGraph graph;
    graph.switches = {kCore, kAccess, kEdge, kSpare};
    graph.links = {{kAccess, 23, kCore, 6},
                   {kEdge, 1, kAccess, 12},
                   {kCore, 25, kUnmanaged, 26},
                   {kEdge, 2, kCore, 8},
                   {kEdge, 5, kCore, 7}};
    graph.names = {{kCore.text(), "core"}, {kAccess.text(), R"(rack "A" \ top)"}, {kEdge.text(), "edge"}};
    return graph;
}

// Tokens of DOT: quoted strings (unescaped, with a mark), words and punctuation.
struct Token {
    QString text;
    bool quoted = false;
};

QList<Token> tokenize(const QString &dot) {
    QList<Token> tokens;
    for (qsizetype i = 0; i < dot.size();) {
        const QChar c = dot[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == '"') {
            QString text;
            for (++i; i < dot.size() && dot[i] != '"'; ++i) {
                if (dot[i] == '\\' && i + 1 < dot.size() && (dot[i + 1] == '"' || dot[i + 1] == '\\'))
                    ++i; // \" and \\ stand for the character; other escapes (\n) stay as written
                text += dot[i];
            }
            ++i;
            tokens.append({text, true});
        } else if (dot.mid(i, 2) == "--") {
            tokens.append({"--"});
            i += 2;
        } else if (QStringLiteral("{}[]=,;").contains(c)) {
            tokens.append({QString(c)});
            ++i;
        } else {
            QString word;
            while (i < dot.size() && (dot[i].isLetterOrNumber() || dot[i] == '_'))
                word += dot[i++];
            if (word.isEmpty())
                return {{"unexpected " + QString(c)}};
            tokens.append({word});
        }
    }
    return tokens;
}

struct DotGraph {
    QString kind;
    QMap<QString, QMap<QString, QString>> nodes;
    QList<std::pair<std::pair<QString, QString>, QMap<QString, QString>>> edges; // (tail, head), attributes
    QString error;
};

// Reads the subset of DOT the writer uses: `graph name { ... }` holding node
// statements `id [a=b, ...];` and edge statements `id -- id [a=b, ...];`.
DotGraph readDot(const QString &text) {
    const QList<Token> tokens = tokenize(text);
    DotGraph graph;
    qsizetype at = 0;
    const auto next = [&]() -> Token { return at < tokens.size() ? tokens[at++] : Token{"<end>"}; };
    const auto expect = [&](const QString &wanted) {
        const Token token = next();
        if (token.text != wanted && graph.error.isEmpty())
            graph.error = "expected " + wanted + ", got " + token.text;
    };
    graph.kind = next().text;
    next(); // the graph's name
    expect("{");
    while (graph.error.isEmpty() && at < tokens.size() && tokens[at].text != "}") {
        const QString id = next().text;
        std::optional<QString> head;
        if (at < tokens.size() && tokens[at].text == "--") {
            ++at;
            head = next().text;
        }
        QMap<QString, QString> attributes;
        expect("[");
        while (graph.error.isEmpty() && at < tokens.size() && tokens[at].text != "]") {
            const QString key = next().text;
            expect("=");
            attributes[key] = next().text;
            if (at < tokens.size() && tokens[at].text == ",")
                ++at;
        }
        expect("]");
        expect(";");
        if (head)
            graph.edges.append({{id, *head}, attributes});
        else if (graph.nodes.contains(id))
            graph.error = "node listed twice: " + id;
        else
            graph.nodes[id] = attributes;
    }
    expect("}");
    if (at != tokens.size() && graph.error.isEmpty())
        graph.error = "text after the graph";
    return graph;
}

using Attributes = QMap<QString, QString>;

TEST(TopologyDot, ReadsBackAsTheSameDevicesAndConnections) {
    const DotGraph dot = readDot(topologyDot(demoGraph()));
    ASSERT_EQ(dot.error, "");
    EXPECT_EQ(dot.kind, "graph"); // undirected: a link has no direction
    const QMap<QString, Attributes> nodes{
        {kCore.text(), {{"shape", "box"}, {"label", R"(core\n02:00:00:00:10:01)"}}},
        {kAccess.text(), {{"shape", "box"}, {"label", R"(rack "A" \ top\n02:00:00:00:10:02)"}}},
        {kEdge.text(), {{"shape", "box"}, {"label", R"(edge\n02:00:00:00:10:03)"}}},
        {kSpare.text(), {{"shape", "box"}, {"label", "02:00:00:00:10:04"}}},
        {kUnmanaged.text(), {{"shape", "ellipse"}, {"label", "02:00:5E:00:00:FE"}}},
    };
    EXPECT_EQ(dot.nodes, nodes);

    const Attributes secondPath{{"style", "dashed"}, {"color", "red"}, {"constraint", "false"}};
    const auto ports = [](const QString &tail, const QString &head, Attributes more = {}) {
        more["taillabel"] = tail;
        more["headlabel"] = head;
        return more;
    };
    Attributes loop = secondPath, redundant = secondPath;
    loop["label"] = "loop";
    redundant["label"] = "redundant";
    const QList<std::pair<std::pair<QString, QString>, Attributes>> edges{
        {{kCore.text(), kAccess.text()}, ports("6", "23")},
        {{kAccess.text(), kEdge.text()}, ports("12", "1", loop)},
        // A switch's gigabit port by its name; a neighbour's port 26 is its own number.
        {{kUnmanaged.text(), kCore.text()}, ports("26", "G1")},
        {{kCore.text(), kEdge.text()}, ports("8", "2", redundant)},
        {{kCore.text(), kEdge.text()}, ports("7", "5")},
    };
    EXPECT_EQ(dot.edges, edges);
}

TEST(TopologyDot, AnEmptyNetworkIsAnEmptyGraph) {
    const DotGraph dot = readDot(topologyDot({}));
    EXPECT_EQ(dot.error, "");
    EXPECT_TRUE(dot.nodes.isEmpty());
    EXPECT_TRUE(dot.edges.isEmpty());
}

// Graphviz's plain output, a line of fields each: "node NAME X Y ...",
// "edge TAIL HEAD N X1 Y1 ... [LABEL XL YL] STYLE COLOR"; names quoted as in
// DOT; y grows upwards.
QList<QStringList> plainLines(const QString &plain) {
    QList<QStringList> lines;
    for (const QString &line : plain.split('\n', Qt::SkipEmptyParts)) {
        QStringList fields;
        for (qsizetype i = 0; i < line.size();) {
            if (line[i] == ' ') {
                ++i;
            } else if (line[i] == '"') {
                QString field;
                for (++i; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                        ++i;
                    field += line[i];
                }
                fields << field;
                ++i;
            } else {
                const qsizetype end = line.indexOf(' ', i);
                fields << line.mid(i, end < 0 ? -1 : end - i);
                i = end < 0 ? line.size() : end;
            }
        }
        lines << fields;
    }
    return lines;
}

TEST(TopologyDot, GraphvizRanksTheTreeFromTheSameTop) {
    const QString dotProgram = QStandardPaths::findExecutable("dot");
    if (dotProgram.isEmpty())
        GTEST_SKIP() << "Graphviz's dot is not installed (scripts/setup.sh installs it)";
    QProcess render;
    render.start(dotProgram, {"-Tplain"});
    ASSERT_TRUE(render.waitForStarted());
    render.write(topologyDot(demoGraph()).toUtf8());
    render.closeWriteChannel();
    ASSERT_TRUE(render.waitForFinished());
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();

    QMap<QString, double> heightOf;
    QMap<QString, QString> shapeOf, labelOf;
    QStringList edges;
    for (const QStringList &fields : plainLines(QString::fromUtf8(render.readAllStandardOutput()))) {
        if (fields.value(0) == "node") {
            // node NAME X Y WIDTH HEIGHT LABEL STYLE SHAPE COLOR FILLCOLOR
            heightOf[fields[1]] = fields[3].toDouble();
            labelOf[fields[1]] = fields[6];
            shapeOf[fields[1]] = fields[8];
        } else if (fields.value(0) == "edge") {
            edges << fields[1] + " -- " + fields[2] + " " + fields[fields.size() - 2];
        }
    }
    EXPECT_EQ(shapeOf, (QMap<QString, QString>{{kCore.text(), "box"},
                                               {kAccess.text(), "box"},
                                               {kEdge.text(), "box"},
                                               {kSpare.text(), "box"},
                                               {kUnmanaged.text(), "ellipse"}}));
    EXPECT_EQ(labelOf[kAccess.text()], R"(rack "A" \ top\n02:00:00:00:10:02)");
    edges.sort();
    EXPECT_EQ(edges, (QStringList{kCore.text() + " -- " + kAccess.text() + " solid",
                                  kCore.text() + " -- " + kEdge.text() + " dashed",
                                  kCore.text() + " -- " + kEdge.text() + " solid",
                                  kAccess.text() + " -- " + kEdge.text() + " dashed",
                                  kUnmanaged.text() + " -- " + kCore.text() + " solid"}));
    // The unmanaged switch on top, core below it, access and edge below core:
    // the second paths do not pull edge down a rank.
    EXPECT_GT(heightOf[kUnmanaged.text()], heightOf[kCore.text()]);
    EXPECT_GT(heightOf[kCore.text()], heightOf[kAccess.text()]);
    EXPECT_DOUBLE_EQ(heightOf[kAccess.text()], heightOf[kEdge.text()]);
}

} // namespace
