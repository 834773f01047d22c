#include "WebConfig.h"

#include <yaml-cpp/yaml.h>

#include <QByteArray>

#include <crypt.h>

#include <cstring>
#include <filesystem>

namespace {

constexpr std::size_t RememberedHeaders = 64;

std::string resolved(const std::filesystem::path &folder, const std::string &path) {
    const std::filesystem::path p(path);
    return p.is_absolute() ? path : (folder / p).string();
}

// Constant-time comparison of two texts of the same length.
bool sameText(const char *a, const std::string &b) {
    const std::size_t length = std::strlen(a);
    if (length != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

std::variant<WebConfig, std::string> readWebConfig(const std::string &path) {
    YAML::Node root;
    try {
        root = YAML::LoadFile(path);
    } catch (const YAML::Exception &e) {
        return "cannot read the web configuration file " + path + ": " + e.what();
    }
    if (root.IsNull())
        return WebConfig{};
    if (!root.IsMap())
        return "the web configuration file " + path + " is not a map";
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    WebConfig config;
    try {
        for (const auto &entry : root) {
            const std::string key = entry.first.as<std::string>();
            const YAML::Node &value = entry.second;
            if (key == "tls_server_config") {
                for (const auto &tls : value) {
                    const std::string name = tls.first.as<std::string>();
                    if (name == "cert_file")
                        config.certFile = resolved(folder, tls.second.as<std::string>());
                    else if (name == "key_file")
                        config.keyFile = resolved(folder, tls.second.as<std::string>());
                    else
                        return "web configuration: tls_server_config." + name + " is not supported";
                }
                if (config.certFile.has_value() != config.keyFile.has_value())
                    return "web configuration: tls_server_config needs both cert_file and key_file";
            } else if (key == "basic_auth_users") {
                for (const auto &user : value)
                    config.users[user.first.as<std::string>()] = user.second.as<std::string>();
            } else if (key == "http_server_config") {
                // Only what the toolkit defaults to: HTTP/1.1, no extra headers.
                if (!value.IsNull() && value.size() > 0)
                    return "web configuration: http_server_config is not supported";
            } else {
                return "web configuration: unknown key " + key;
            }
        }
    } catch (const YAML::Exception &e) {
        return "web configuration file " + path + ": " + e.what();
    }
    return config;
}

bool passwordMatches(const std::string &password, const std::string &hash) {
    crypt_data data{};
    const char *result = crypt_r(password.c_str(), hash.c_str(), &data);
    // crypt_r fails with a text starting with '*' on an unknown method.
    return result && result[0] != '*' && sameText(result, hash);
}

bool BasicAuth::accepts(const std::string &authorization) {
    static const std::string Scheme = "Basic ";
    if (authorization.compare(0, Scheme.size(), Scheme) != 0)
        return false;
    {
        std::lock_guard lock(mutex_);
        if (accepted_.count(authorization))
            return true;
    }
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(authorization.substr(Scheme.size())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype colon = decoded.indexOf(':');
    if (colon < 0)
        return false;
    const auto user = users_.find(decoded.left(colon).toStdString());
    if (user == users_.end() || !passwordMatches(decoded.mid(colon + 1).toStdString(), user->second))
        return false;
    std::lock_guard lock(mutex_);
    if (accepted_.size() >= RememberedHeaders)
        accepted_.clear();
    accepted_.insert(authorization);
    return true;
}
