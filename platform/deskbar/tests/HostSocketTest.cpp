// SPDX-License-Identifier: GPL-3.0-or-later
// The hosts' socket: where it lives, who may use it, one request and one
// reply per connection, and the start report of a host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "deskbar/HostSocket.h"
#include "kernel/OS.h"
#include "support/Errors.h"

using namespace deskbar;

namespace
{

constexpr uid_t kNobody = 65534;

class HostSocket : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/nimbolo-socket-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        fDir = dir;
        setenv("XDG_RUNTIME_DIR", dir, 1);
    }
    void TearDown() override
    {
        std::string command = "rm -rf " + fDir;
        ASSERT_EQ(system(command.c_str()), 0);
    }
    // Serves `count` requests on a thread, answering each with "re:" and
    // the request.
    std::thread Serve(HostListener* listener, int count)
    {
        return std::thread([listener, count] {
            for (int i = 0; i < count; i++) {
                std::string request;
                int connection = listener->Accept(&request);
                if (connection < 0)
                    return;
                HostListener::Reply(connection, "re:" + request);
            }
        });
    }
    std::string fDir;
};

TEST_F(HostSocket, Path_PlainNamesOnlyInTheRuntimeDirectory)
{
    const std::string tooLong(120, 'x');
    struct Case {
        const char* name;
        status_t status;
    } cases[] = {
        {"Nimbolo", B_OK},        {"a.b-c_d9", B_OK},           {"", B_BAD_VALUE},
        {".hidden", B_BAD_VALUE}, {"../up", B_BAD_VALUE},       {"a/b", B_BAD_VALUE},
        {"sp ace", B_BAD_VALUE},  {"t\xc3\xa9st", B_BAD_VALUE}, {tooLong.c_str(), B_NAME_TOO_LONG},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(host_socket_path("tray", c.name, &path), c.status) << c.name;
        if (c.status == B_OK) {
            EXPECT_EQ(path, fDir + "/nimbolo-tray-" + c.name);
        }
    }
    std::string path;
    EXPECT_EQ(host_socket_path("tray", nullptr, &path), B_BAD_VALUE);
}

TEST_F(HostSocket, Path_WithoutRuntimeDirectoryAPrivateOneInTmp)
{
    unsetenv("XDG_RUNTIME_DIR");
    std::string dir = "/tmp/nimbolo-" + std::to_string(getuid());
    std::string path;
    ASSERT_EQ(host_socket_path("shelf", "Nimbolo", &path), B_OK);
    EXPECT_EQ(path, dir + "/nimbolo-shelf-Nimbolo");
    struct stat st;
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A directory that others may write into is not used.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    EXPECT_EQ(host_socket_path("shelf", "Nimbolo", &path), B_NOT_ALLOWED);
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
}

TEST_F(HostSocket, Listener_PrivateSocketOneReplyPerRequestThenGone)
{
    std::string path;
    ASSERT_EQ(host_socket_path("tray", "Nimbolo", &path), B_OK);
    HostListener listener;
    ASSERT_EQ(listener.Listen(path), B_OK);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::thread server = Serve(&listener, 3);
    std::string reply;
    EXPECT_EQ(host_request(path, "has", &reply, 2000000), B_OK);
    EXPECT_EQ(reply, "re:has");
    // A second host of the same name is refused while this one answers.
    HostListener second;
    EXPECT_EQ(second.Listen(path), B_NAME_IN_USE);
    EXPECT_EQ(host_request(path, "remove", &reply, 2000000), B_OK);
    EXPECT_EQ(reply, "re:remove");
    server.join();

    listener.Close();
    EXPECT_NE(stat(path.c_str(), &st), 0) << "the socket file outlived Close";
    EXPECT_EQ(host_request(path, "has", &reply, 2000000), B_ENTRY_NOT_FOUND);
}

// A connection to the host's socket that says nothing (yet).
int connect_idle(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the host ends the connection within `timeout` microseconds.
bool cut_within(int fd, bigtime_t timeout)
{
    bigtime_t deadline = system_time() + timeout;
    for (;;) {
        bigtime_t left = deadline - system_time();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int((left + 999) / 1000)) > 0) {
            char byte;
            return recv(fd, &byte, 1, 0) <= 0;
        }
    }
}

TEST_F(HostSocket, Listener_AnswersAtOnceWhilePeersSitIdle)
{
    std::string path;
    ASSERT_EQ(host_socket_path("tray", "Nimbolo", &path), B_OK);
    HostListener listener;
    ASSERT_EQ(listener.Listen(path), B_OK);
    std::thread server = Serve(&listener, 3);

    // Ten peers of our own user that connect and say nothing, one that
    // stops in the middle of its line, and one that floods past the limit.
    std::vector<int> idle;
    for (int i = 0; i < 10; i++) {
        idle.push_back(connect_idle(path));
        ASSERT_GE(idle.back(), 0);
    }
    int partial = connect_idle(path);
    ASSERT_GE(partial, 0);
    ASSERT_EQ(send(partial, "ha", 2, MSG_NOSIGNAL), 2);
    int flood = connect_idle(path);
    ASSERT_GE(flood, 0);
    const std::string tooLong(1000, 'x');
    ASSERT_EQ(send(flood, tooLong.data(), tooLong.size(), MSG_NOSIGNAL), ssize_t(tooLong.size()));

    // Each answer arrives well within a peer's time-out: nobody waits for
    // the silent ones.
    std::string reply;
    EXPECT_EQ(host_request(path, "has", &reply, kHostPeerTimeout / 2), B_OK)
        << "the answer waited for idle peers";
    EXPECT_EQ(reply, "re:has");
    EXPECT_EQ(host_request(path, "ping", &reply, kHostPeerTimeout / 2), B_OK);
    EXPECT_EQ(reply, "re:ping");
    EXPECT_TRUE(cut_within(flood, kHostPeerTimeout)) << "a line past the limit was kept";

    // The silent ones are cut when their time is up.
    for (int fd : idle)
        EXPECT_TRUE(cut_within(fd, 3 * kHostPeerTimeout)) << "an idle peer was kept";
    EXPECT_TRUE(cut_within(partial, 3 * kHostPeerTimeout)) << "a cut-off line was kept";

    // More peers than may wait at once: the oldest make room, and a request
    // is still answered.
    std::vector<int> crowd;
    for (size_t i = 0; i < 2 * kMaxHostPeers; i++) {
        crowd.push_back(connect_idle(path));
        ASSERT_GE(crowd.back(), 0);
    }
    EXPECT_EQ(host_request(path, "has", &reply, kHostPeerTimeout / 2), B_OK);
    server.join();
    for (int fd : idle)
        close(fd);
    for (int fd : crowd)
        close(fd);
    close(partial);
    close(flood);
}

// A host that has waited longer than a peer's time-out still gives the
// next peer its whole time: the tray's "remove" comes after minutes of
// silence.
TEST_F(HostSocket, Listener_AnswersAfterALongSilence)
{
    std::string path;
    ASSERT_EQ(host_socket_path("tray", "Nimbolo", &path), B_OK);
    HostListener listener;
    ASSERT_EQ(listener.Listen(path), B_OK);
    std::thread server = Serve(&listener, 1);
    // The silence itself is the case under test, not a wait for an event.
    std::this_thread::sleep_for(std::chrono::microseconds(kHostPeerTimeout * 3 / 2));
    std::string reply;
    EXPECT_EQ(host_request(path, "remove", &reply, kHostPeerTimeout), B_OK);
    EXPECT_EQ(reply, "re:remove");
    server.join();
}

TEST_F(HostSocket, Listener_StaleSocketOfAnEndedHostIsReplaced)
{
    std::string path;
    ASSERT_EQ(host_socket_path("tray", "Nimbolo", &path), B_OK);
    {
        // A host that died without cleaning up leaves its socket file.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        close(fd);
    }
    HostListener listener;
    ASSERT_EQ(listener.Listen(path), B_OK);
    std::thread server = Serve(&listener, 1);
    std::string reply;
    EXPECT_EQ(host_request(path, "ping", &reply, 2000000), B_OK);
    server.join();
}

TEST_F(HostSocket, Listener_PeersOfOtherUsersAreRefusedBothWays)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    std::string path;
    ASSERT_EQ(host_socket_path("tray", "Nimbolo", &path), B_OK);
    HostListener listener;
    ASSERT_EQ(listener.Listen(path), B_OK);
    // Open the way so that only the credential check stands.
    ASSERT_EQ(chmod(fDir.c_str(), 0777), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    std::thread server = Serve(&listener, 1);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(10);
        // As a client: the host is root's, so the request is not sent.
        std::string reply;
        if (host_request(path, "has", &reply, 1000000) != B_NOT_ALLOWED)
            _exit(11);
        // Raw: the host drops the connection without a reply.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            _exit(12);
        if (send(fd, "has\n", 4, MSG_NOSIGNAL) != 4) {
            // Already closed by the host: refused as well.
        }
        char buffer[16];
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        _exit(n <= 0 ? 0 : 13);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The host still serves its own user.
    std::string reply;
    EXPECT_EQ(host_request(path, "has", &reply, 2000000), B_OK);
    server.join();
}

TEST_F(HostSocket, StartReport_StatusEndOrTimeout)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    write_host_status(fds[1], B_NAME_IN_USE);
    EXPECT_EQ(read_host_status(fds[0], 1000000), B_NAME_IN_USE);
    close(fds[0]);

    ASSERT_EQ(pipe(fds), 0);
    close(fds[1]); // the host ended without a word
    EXPECT_EQ(read_host_status(fds[0], 1000000), B_ERROR);
    close(fds[0]);

    ASSERT_EQ(pipe(fds), 0);
    bigtime_t start = system_time();
    EXPECT_EQ(read_host_status(fds[0], 50000), B_TIMED_OUT);
    EXPECT_LT(system_time() - start, 1000000);
    close(fds[0]);
    close(fds[1]);

    char number[] = "7";
    char* argv[] = {const_cast<char*>("nimbolo"), const_cast<char*>("--x"), number};
    EXPECT_EQ(host_report_fd(3, argv), -1) << "a descriptor that is not open";
    char bad[] = "1x";
    argv[2] = bad;
    EXPECT_EQ(host_report_fd(3, argv), -1);
    EXPECT_EQ(host_report_fd(2, argv), -1);
}

} // namespace
