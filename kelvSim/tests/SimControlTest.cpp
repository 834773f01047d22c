// The control client against small stand-in servers: it passes the
// simulator's messages on and never hangs on a simulator that does not answer.
#include "SimControl.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace kelvsim;

namespace {

// Listens on a fresh path; optionally answers each line with a fixed reply.
class StandIn {
public:
    explicit StandIn(std::optional<std::string> reply) {
        path_ = "/tmp/kelvsim-standin-" + std::to_string(getpid()) + "-" + std::to_string(counter_++);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        unlink(path_.c_str());
        if (bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd_, 1) != 0)
            throw std::runtime_error("stand-in server");
        if (reply)
            server_ = std::thread([this, text = *reply] {
                const int client = accept(fd_, nullptr, nullptr);
                char buffer[256];
                while (read(client, buffer, sizeof buffer) > 0)
                    (void)!write(client, text.data(), text.size());
                close(client);
            });
    }
    ~StandIn() {
        shutdown(fd_, SHUT_RDWR);
        if (server_.joinable())
            server_.join();
        close(fd_);
        unlink(path_.c_str());
    }
    const std::string &path() const { return path_; }

private:
    static inline int counter_ = 0;
    std::string path_;
    int fd_ = -1;
    std::thread server_;
};

TEST(SimControl, ErrorRepliesBecomeExceptionsWithTheSimulatorsMessage) {
    StandIn server(std::string("error no simulated switch 02:00:00:00:10:09\n.\n"));
    SimControl control(server.path());
    try {
        control.readRegister({2, 0, 0, 0, 0x10, 9}, 6);
        FAIL() << "no exception";
    } catch (const SimControlError &error) {
        EXPECT_STREQ(error.what(), "kelvSim: no simulated switch 02:00:00:00:10:09");
    }
}

TEST(SimControl, ASilentSimulatorTimesOutAndTheConnectionIsGivenUp) {
    StandIn server(std::nullopt); // accepts into its backlog, never answers
    SimControl control(server.path(), std::chrono::milliseconds(100));
    EXPECT_THROW(control.command("ping"), SimControlError);
    EXPECT_THROW(control.command("ping"), SimControlError) << "a late reply must not be taken for the next one";
}

TEST(SimControl, MissingSocketIsReportedAtConnect) {
    EXPECT_THROW(SimControl("/nonexistent/kelvsim.sock"), SimControlError);
}

TEST(SimControl, ListRepliesAreParsed) {
    StandIn server(std::string("ok 2\nseq=4 ms=10 op=0x01 src=02:00:00:00:00:01 dst=02:00:00:00:10:01 key=0x1234 "
                               "reg=0x0206 value=0x0 len=60 result=answered\n"
                               "seq=5 ms=11 op=0x02 src=02:00:00:00:00:01 dst=02:00:00:00:10:01 key=0x1234 "
                               "reg=0x0006 value=0x4 len=60 result=applied\n.\n"));
    SimControl control(server.path());
    const auto log = control.requestLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], (RequestRecord{
                          5, 11, {2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0x10, 1}, 0x02, 0x1234, 0x0006, 4, 60, "applied"}));
}

} // namespace
