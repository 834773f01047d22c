#include "ControlServer.h"

#include "ControlCommands.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kelvsim {

static constexpr std::size_t kMaxLine = 4096;

ControlServer::ControlServer(std::string path) : path_(std::move(path)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.size() >= sizeof address.sun_path)
        throw std::runtime_error("control socket path too long: " + path_);
    std::strcpy(address.sun_path, path_.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error(std::string("control socket: ") + std::strerror(errno));
    unlink(path_.c_str());
    if (bind(listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0 || listen(listenFd_, 16) < 0) {
        const std::string error = std::strerror(errno);
        close(listenFd_);
        throw std::runtime_error("control socket " + path_ + ": " + error);
    }
}

ControlServer::~ControlServer() {
    for (const auto &client : clients_)
        close(client.fd);
    close(listenFd_);
    unlink(path_.c_str());
}

void ControlServer::addPollFds(std::vector<pollfd> &fds) const {
    fds.push_back({listenFd_, POLLIN, 0});
    for (const auto &client : clients_)
        fds.push_back({client.fd, static_cast<short>(client.output.empty() ? POLLIN : POLLIN | POLLOUT), 0});
}

void ControlServer::handle(const std::vector<pollfd> &fds, Simulator &simulator, Millis now) {
    std::vector<int> closed;
    for (const auto &p : fds) {
        if (p.fd == listenFd_) {
            if (p.revents & POLLIN)
                accept();
            continue;
        }
        for (auto &client : clients_) {
            if (client.fd != p.fd)
                continue;
            bool alive = true;
            if (p.revents & (POLLIN | POLLHUP | POLLERR))
                alive = readFrom(client, simulator, now);
            if (alive && !client.output.empty())
                alive = writeTo(client);
            if (!alive)
                closed.push_back(client.fd);
        }
    }
    for (int fd : closed) {
        close(fd);
        std::erase_if(clients_, [fd](const Client &c) { return c.fd == fd; });
    }
}

void ControlServer::accept() {
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        clients_.push_back({fd, {}, {}});
    }
}

bool ControlServer::readFrom(Client &client, Simulator &simulator, Millis now) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(client.fd, buffer, sizeof buffer);
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN)
                return false;
            break;
        }
        client.input.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t end; (end = client.input.find('\n')) != std::string::npos;) {
        std::string line = client.input.substr(0, end);
        client.input.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        client.output += executeControl(simulator, line, now);
    }
    if (client.input.size() > kMaxLine) {
        client.output += "error line too long\n.\n";
        client.input.clear();
    }
    return true;
}

bool ControlServer::writeTo(Client &client) {
    while (!client.output.empty()) {
        const ssize_t n = send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        client.output.erase(0, static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace kelvsim
