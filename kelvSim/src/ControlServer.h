// The control socket: a Unix-domain stream socket that accepts several
// clients and answers their command lines through executeControl().
#pragma once

#include "Simulator.h"

#include <poll.h>
#include <string>
#include <vector>

namespace kelvsim {

class ControlServer {
public:
    // Replaces a stale socket file at `path`. Throws std::runtime_error.
    explicit ControlServer(std::string path);
    ~ControlServer();
    ControlServer(const ControlServer &) = delete;
    ControlServer &operator=(const ControlServer &) = delete;

    // Descriptors to watch, appended to `fds`; then handle() with the results.
    void addPollFds(std::vector<pollfd> &fds) const;
    void handle(const std::vector<pollfd> &fds, Simulator &simulator, Millis now);

private:
    struct Client {
        int fd;
        std::string input;
        std::string output;
    };
    void accept();
    bool readFrom(Client &client, Simulator &simulator, Millis now);
    bool writeTo(Client &client);

    std::string path_;
    int listenFd_ = -1;
    std::vector<Client> clients_;
};

} // namespace kelvsim
