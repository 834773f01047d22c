// The exporter's command line and its web configuration file (the
// exporter-toolkit's format): what is taken, what is refused with which
// reason, and basic authentication against bcrypt hashes.
#include "ExporterOptions.h"
#include "WebConfig.h"

#include <QFile>
#include <QTemporaryDir>

#include <crypt.h>

#include <gtest/gtest.h>

namespace {

std::string bcrypt(const std::string &password) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    EXPECT_NE(crypt_gensalt_rn("$2b$", 4, nullptr, 0, salt, sizeof salt), nullptr);
    crypt_data data{};
    return crypt_r(password.c_str(), salt, &data);
}

std::string basic(const std::string &credentials) {
    return "Basic " + QByteArray::fromStdString(credentials).toBase64().toStdString();
}

struct WebConfigFile : ::testing::Test {
    QTemporaryDir dir;
    std::string write(const QByteArray &text) {
        const QString path = dir.filePath(QStringLiteral("web.yml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path.toStdString();
    }
};

} // namespace

TEST(ExporterOptions, ExporterStyleOptionsAndTheirMistakes) {
    const auto parse = [](QStringList arguments) {
        arguments.prepend(QStringLiteral("kelv_exporter"));
        return parseExporterOptions(arguments);
    };
    const auto options = parse({"--web.listen-address=10.1.2.3:9999", "-i", "kn-b1", "--poll.interval", "5",
                                "--key-file", "key", "--discovery.interval=30"});
    ASSERT_TRUE(std::holds_alternative<ExporterOptions>(options));
    const ExporterOptions &o = std::get<ExporterOptions>(options);
    EXPECT_EQ(std::tuple(o.listen.host, o.listen.port), std::tuple(std::string("10.1.2.3"), 9999));
    EXPECT_EQ(o.interfaceName, "kn-b1");
    EXPECT_EQ(o.pollInterval, std::chrono::seconds(5));
    EXPECT_EQ(o.discoveryInterval, std::chrono::seconds(30));
    EXPECT_EQ(o.keyFile, "key");
    const auto defaults = std::get<ExporterOptions>(parse({}));
    EXPECT_EQ(std::tuple(defaults.listen.host, defaults.listen.port), std::tuple(std::string("0.0.0.0"), DefaultPort));
    EXPECT_FALSE(defaults.pollInterval);

    struct Address {
        const char *text;
        std::optional<std::pair<std::string, int>> parsed;
    };
    for (const Address &a : {Address{":19788", std::pair{std::string("0.0.0.0"), 19788}},
                             Address{"[::1]:80", std::pair{std::string("::1"), 80}},
                             Address{"localhost:1", std::pair{std::string("localhost"), 1}}, Address{"19788", {}},
                             Address{":0", {}}, Address{":65536", {}}, Address{"::1:80", {}}}) {
        const auto parsed = parseListenAddress(QString::fromLatin1(a.text));
        EXPECT_EQ(parsed ? std::optional(std::pair(parsed->host, parsed->port)) : std::nullopt, a.parsed) << a.text;
    }

    const std::pair<QStringList, QString> mistakes[] = {
        {{"--web.listen-address", "19788"}, "--web.listen-address \"19788\" is not [HOST]:PORT"},
        {{"--poll.interval", "0"}, "--poll.interval must be a whole number above 0"},
        {{"--poll.workers", "many"}, "--poll.workers must be a whole number above 0"},
        {{"--colour"}, "Unknown option 'colour'."},
        {{"eth0"}, "unexpected argument \"eth0\""},
    };
    for (const auto &[arguments, message] : mistakes) {
        const auto parsed = parse(arguments);
        ASSERT_TRUE(std::holds_alternative<OptionsError>(parsed)) << arguments.join(' ').toStdString();
        EXPECT_EQ(std::get<OptionsError>(parsed).message, message);
    }
}

TEST_F(WebConfigFile, TlsAndUsersWithPathsFromTheFilesFolder) {
    const std::string hash = bcrypt("s3cret");
    const std::string path = write(QByteArray("tls_server_config:\n  cert_file: exporter.crt\n"
                                              "  key_file: /etc/kelv/exporter.key\n"
                                              "basic_auth_users:\n  prometheus: ") +
                                   QByteArray::fromStdString(hash) + "\n");
    const auto config = readWebConfig(path);
    ASSERT_TRUE(std::holds_alternative<WebConfig>(config)) << std::get<std::string>(config);
    const WebConfig &web = std::get<WebConfig>(config);
    EXPECT_EQ(web.certFile, dir.filePath(QStringLiteral("exporter.crt")).toStdString());
    EXPECT_EQ(web.keyFile, "/etc/kelv/exporter.key");
    EXPECT_TRUE(web.tls());

    BasicAuth auth(web.users);
    EXPECT_TRUE(auth.required());
    EXPECT_TRUE(auth.accepts(basic("prometheus:s3cret")));
    EXPECT_TRUE(auth.accepts(basic("prometheus:s3cret"))) << "a second time, from what it remembers";
    for (const std::string &header : {basic("prometheus:wrong"), basic("other:s3cret"), basic("prometheus"),
                                      std::string("Bearer abc"), std::string(), std::string("Basic !!!")})
        EXPECT_FALSE(auth.accepts(header)) << header;
    EXPECT_FALSE(BasicAuth({}).required());
    EXPECT_FALSE(passwordMatches("s3cret", "not a hash"));
}

TEST_F(WebConfigFile, WhatTheExporterCannotHonourIsRefusedWithItsReason) {
    const std::pair<QByteArray, std::string> cases[] = {
        {"tls_server_config:\n  cert_file: a.crt\n",
         "web configuration: tls_server_config needs both cert_file and key_file"},
        {"tls_server_config:\n  cert_file: a.crt\n  key_file: a.key\n  client_auth_type: RequireAndVerifyClientCert\n",
         "web configuration: tls_server_config.client_auth_type is not supported"},
        {"http_server_config:\n  http2: false\n", "web configuration: http_server_config is not supported"},
        {"basic_auth_user:\n  a: b\n", "web configuration: unknown key basic_auth_user"},
        {"- a\n- b\n", "the web configuration file " + dir.filePath("web.yml").toStdString() + " is not a map"},
    };
    for (const auto &[text, reason] : cases) {
        const auto config = readWebConfig(write(text));
        ASSERT_TRUE(std::holds_alternative<std::string>(config)) << text.toStdString();
        EXPECT_EQ(std::get<std::string>(config), reason);
    }
    const auto missing = readWebConfig(dir.filePath("none.yml").toStdString());
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_EQ(std::get<std::string>(missing).rfind("cannot read the web configuration file", 0), 0u);
    const auto empty = readWebConfig(write(""));
    ASSERT_TRUE(std::holds_alternative<WebConfig>(empty));
    EXPECT_FALSE(std::get<WebConfig>(empty).tls());
}
