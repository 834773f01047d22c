// The web configuration file of --web.config.file, in the format of the
// Prometheus exporter-toolkit: TLS (tls_server_config: cert_file, key_file)
// and basic authentication (basic_auth_users: user name to bcrypt hash).
// Relative paths are taken from the file's folder, as the toolkit does.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

struct WebConfig {
    std::optional<std::string> certFile; // TLS when both are set
    std::optional<std::string> keyFile;
    std::map<std::string, std::string> users; // name -> bcrypt hash

    bool tls() const { return certFile.has_value(); }
};

// The configuration, or the reason the file cannot be used.
std::variant<WebConfig, std::string> readWebConfig(const std::string &path);

// Checks the Authorization headers of requests against the users' hashes.
// A header that was accepted once is remembered (bcrypt is slow on purpose;
// Prometheus sends the same header with every scrape).
class BasicAuth {
public:
    explicit BasicAuth(std::map<std::string, std::string> users) : users_(std::move(users)) {}

    bool required() const { return !users_.empty(); }
    // Whether the value of an Authorization header names a user with the right password.
    bool accepts(const std::string &authorization);

private:
    std::map<std::string, std::string> users_;
    std::mutex mutex_;
    std::set<std::string> accepted_;
};

// Whether `password` matches the bcrypt (or other crypt(3)) `hash`.
bool passwordMatches(const std::string &password, const std::string &hash);
