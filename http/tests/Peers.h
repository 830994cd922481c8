// SPDX-License-Identifier: GPL-3.0-or-later
// Real peers for the tests and benchmarks: nginx and tinyproxy, each started
// on a free loopback port with a configuration in a temporary folder, and
// stopped (and the folder removed) at the end. A peer that cannot be found
// or started reports why in Error(); callers fail on it, never skip.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/SupportDefs.h"

namespace peers
{

// Finds, starts, watches and stops the real server programs that tests talk to, and makes
// certificates for the TLS ones. A launch looks up the binary, picks a port, writes a
// configuration for it into a temporary folder, forks the program and polls the port until it
// answers. Errors are kept as text instead of thrown, so a caller has to look at Error() before it
// uses a peer; an empty text means success. Destroying the object stops the process first and then
// removes its folder.
inline std::string find_program(const char* name)
{
    std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    // The system folders are added because an ordinary user's PATH often lacks the sbin ones,
    // where servers are installed.
    path += ":/usr/sbin:/usr/bin:/sbin:/bin";
    size_t at = 0;
    // Each round takes the text between two colons; for the last entry the end of the string
    // stands in for the colon, and the next start, one past the size, ends the loop. An empty
    // entry is looked up in the root folder, as "/nginx", not in the current one.
    while (at <= path.size()) {
        size_t colon = path.find(':', at);
        if (colon == std::string::npos)
            colon = path.size();
        std::string candidate = path.substr(at, colon - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = colon + 1;
    }
    return "";
}

// Binding to port 0 makes the kernel choose an unused port, which getsockname then reads back. The
// port is given up again on return, so another process can take it before the peer does;
// Peer::Launch retries for that reason.
inline uint16 free_port()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A loopback port where connections are refused, for the life of the
// object: a socket bound there without listening holds it, so no other
// test's server can take it meanwhile (as one could take a port found free
// and let go).
class RefusingPort
{
public:
    RefusingPort()
        : fFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fFd >= 0 && bind(fFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(fFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            fPort = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (fFd >= 0)
            close(fFd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    // 0 when no port could be held.
    uint16 Port() const { return fPort; }

private:
    int fFd;
    uint16 fPort = 0;
};

// Makes a full connection and closes it at once, so the peer sees a client that sends nothing.
inline bool port_answers(uint16 port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return ok;
}

inline bool write_file(const std::string& path, const std::string& content)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, since buffered bytes may reach the disk only there.
    return fclose(file) == 0 && ok;
}

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string read_file(const std::string& path)
{
    std::string content;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return content;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        content.append(buffer, n);
    fclose(file);
    return content;
}

// Owns a folder that only its creator can enter. If it cannot be made the path stays empty, and
// the destructor then removes nothing.
class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/nimbolo-peer-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            fPath = pattern;
    }
    ~TempDir()
    {
        // FTW_DEPTH visits the contents before their folder, since remove() only deletes empty
        // folders. FTW_PHYS does not follow symbolic links, so a link is removed and not its
        // target. The first failing remove() ends the walk.
        if (!fPath.empty())
            nftw(
                fPath.c_str(),
                [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
                FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// A child process whose output goes to a log file; stopped with SIGTERM
// (SIGKILL after 5 seconds) when destroyed.
class Process
{
public:
    // argv[0] must be a path, because execv does not search PATH. True only means that the fork
    // worked: a program that cannot be executed ends with status 127, which Running() notices
    // later.
    bool Start(const std::vector<std::string>& argv, const std::string& log)
    {
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // The argument array is complete before the fork, so the child has nothing left to
        // allocate before execv.
        fPid = fork();
        if (fPid == 0) {
            // Should the test itself die, the peer goes with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Truncates, so the log holds the output of the latest start only.
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            execv(args[0], args.data());
            // _exit, not exit: the child is a copy of the test process and must not run its exit
            // handlers or flush its stdio buffers a second time.
            _exit(127);
        }
        return fPid > 0;
    }

    // Also reaps a child that has ended. Its pid is forgotten then, as the system may reuse the
    // number and Stop() must not signal a stranger.
    bool Running()
    {
        if (fPid <= 0)
            return false;
        int status;
        if (waitpid(fPid, &status, WNOHANG) == fPid) {
            fPid = -1;
            return false;
        }
        return true;
    }

    // Waits until the port takes connections, the process ends, or 10
    // seconds pass.
    bool WaitForPort(uint16 port)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Asked before the port is tried: another process on the same port would answer in
            // place of a peer that has already exited. It also ends the wait early when the
            // program rejects its configuration.
            if (!Running())
                return false;
            if (port_answers(port))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Returns with the child reaped, and does nothing when none is running, so Launch can call it
    // after any failed attempt and the destructor after that.
    void Stop()
    {
        if (fPid <= 0)
            return;
        kill(fPid, SIGTERM);
        // 250 rounds of 20 ms make the 5 seconds; a peer that ends sooner is noticed within one
        // round.
        for (int i = 0; i < 250; i++) {
            int status;
            if (waitpid(fPid, &status, WNOHANG) == fPid) {
                fPid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // SIGKILL cannot be caught or ignored, so waiting without a time limit is acceptable here.
        kill(fPid, SIGKILL);
        waitpid(fPid, nullptr, 0);
        fPid = -1;
    }

    ~Process() { Stop(); }

private:
    pid_t fPid = -1;
};

// A peer program on a free port, started from a configuration made for
// that port; a few ports are tried in case another process takes one first.
class Peer
{
public:
    const std::string& Error() const { return fError; }
    uint16 Port() const { return fPort; }
    const std::string& Dir() const { return fDir.Path(); }

protected:
    // makeArgs(binary, port) writes the configuration and returns the command line. It is called
    // anew for each attempt, since the port changes. An empty vector means the configuration could
    // not be written, which ends the launch at once because another port would not help.
    template <typename MakeArgs>
    void Launch(const char* program, MakeArgs makeArgs)
    {
        std::string binary = find_program(program);
        if (binary.empty()) {
            fError = std::string(program) + " is not installed (tools/install-deps installs it)";
            return;
        }
        std::string log = Dir() + "/" + program + ".out";
        for (int attempt = 0; attempt < 3; attempt++) {
            fPort = free_port();
            std::vector<std::string> argv = makeArgs(binary, fPort);
            if (argv.empty()) {
                fError = std::string("cannot write the configuration of ") + program;
                return;
            }
            if (fProcess.Start(argv, log) && fProcess.WaitForPort(fPort))
                return;
            // Ends a program that runs but never answered, before the next Start overwrites its
            // pid.
            fProcess.Stop();
        }
        fError = std::string(program) + " did not start: " + read_file(log);
    }

    // Declared before fProcess on purpose: members are destroyed in reverse order, so the process
    // has stopped before the folder it writes to is removed.
    TempDir fDir;
    Process fProcess;
    uint16 fPort = 0;
    std::string fError;
};

// A certificate and its key, as files.
struct TLSFiles {
    // Only paths: the files belong to the folder of the ThrowawayCA that made them and vanish with
    // it.
    std::string cert;
    std::string key;
};

// nginx serving Dir()/www; /close/ answers with "Connection: close", /ssi/
// without Content-Length (its length is only known at the end). With TLS
// files it speaks https only; `extra` is added to the server block (more
// locations, say).
class Nginx : public Peer
{
public:
    explicit Nginx(const TLSFiles* tls = nullptr, const std::string& extra = "")
    {
        // Set before Launch, because the configuration built there reads it.
        fSecure = tls != nullptr;
        // These folders are the ones Put can write to, as write_file creates no folders.
        mkdir((Dir() + "/www").c_str(), 0755);
        mkdir((Dir() + "/www/close").c_str(), 0755);
        mkdir((Dir() + "/www/ssi").c_str(), 0755);
        std::string tlsLines = tls != nullptr ? "    ssl_certificate " + tls->cert +
                                                    ";\n    ssl_certificate_key " + tls->key + ";\n"
                                              : "";
        Launch("nginx", [this, tlsLines, extra](const std::string& binary, uint16 port) {
            std::string d = Dir();
            // Started as root, nginx would hand its workers to an unprivileged user, who cannot
            // enter the temporary folder; "user root" avoids that. The temp paths, logs and pid
            // file all point into the folder, because the built-in locations may not be writable
            // for an ordinary user.
            std::string conf =
                std::string(geteuid() == 0 ? "user root;\n" : "") +
                "worker_processes 1;\n"
                "error_log " +
                d +
                "/error.log;\n"
                "pid " +
                d +
                "/nginx.pid;\n"
                "events { worker_connections 256; }\n"
                "http {\n"
                "  access_log " +
                d +
                "/access.log;\n"
                "  client_body_temp_path " +
                d +
                "/body;\n"
                "  proxy_temp_path " +
                d +
                "/proxy;\n"
                "  fastcgi_temp_path " +
                d +
                "/fastcgi;\n"
                "  uwsgi_temp_path " +
                d +
                "/uwsgi;\n"
                "  scgi_temp_path " +
                d +
                "/scgi;\n"
                "  default_type application/octet-stream;\n"
                "  sendfile on;\n"
                "  server {\n"
                "    listen 127.0.0.1:" +
                std::to_string(port) + (fSecure ? " ssl" : "") + ";\n" + tlsLines + "    root " +
                d +
                "/www;\n"
                "    location /close/ { keepalive_timeout 0; }\n"
                "    location /ssi/ { ssi on; ssi_types *; chunked_transfer_encoding off; }\n" +
                extra +
                "  }\n"
                "}\n";
            if (!write_file(d + "/nginx.conf", conf))
                return std::vector<std::string>{};
            // "daemon off" keeps nginx in the forked child. Otherwise that child would exit after
            // detaching, and Running() would report the peer as gone. -e sets the error log used
            // before the configuration has been read.
            return std::vector<std::string>{
                binary, "-p",         d, "-c", d + "/nginx.conf", "-e", d + "/error.log",
                "-g",   "daemon off;"};
        });
    }

    // The path begins with a slash, as in Url(), so "/close/ten.txt" is stored as
    // www/close/ten.txt and served under the same path.
    bool Put(const std::string& path, const std::string& content)
    {
        return write_file(Dir() + "/www" + path, content);
    }
    // With TLS the host is "localhost", the name the test certificates carry.
    std::string Url(const std::string& path) const
    {
        return fSecure ? "https://localhost:" + std::to_string(Port()) + path
                       : "http://127.0.0.1:" + std::to_string(Port()) + path;
    }
    std::string AccessLog() const { return read_file(Dir() + "/access.log"); }

private:
    bool fSecure = false;
};

// A certificate authority of the tests' own, made with the openssl command
// in a temporary folder: trusted by pointing SSL_CERT_FILE at CertFile().
class ThrowawayCA
{
public:
    explicit ThrowawayCA(const std::string& name = "Nimbolo Test CA")
    {
        // Set before anything can fail, so CertFile() names a path even when no certificate was
        // made; Error() tells the difference.
        fCert = fDir.Path() + "/ca.crt";
        fKey = fDir.Path() + "/ca.key";
        if (find_program("openssl").empty()) {
            fError = "openssl is not installed (tools/install-deps installs it)";
            return;
        }
        // The shell sees the name in single quotes, which keeps its spaces within one argument.
        // The CA:TRUE and keyCertSign extensions are what lets a verifier accept this certificate
        // as the issuer of others.
        if (!Run(
                "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj '/CN=" +
                name +
                "' -addext basicConstraints=critical,CA:TRUE -addext "
                "keyUsage=critical,keyCertSign,cRLSign -keyout " +
                fKey + " -out " + fCert))
            fError = "openssl could not make the test CA";
    }

    const std::string& Error() const { return fError; }
    const std::string& CertFile() const { return fCert; }

    // A server certificate for `alternativeNames` ("DNS:localhost,IP:...")
    // valid for `days` (negative: it has already expired).
    TLSFiles Issue(const std::string& leaf, const std::string& alternativeNames, int days = 2)
    {
        TLSFiles files{fDir.Path() + "/" + leaf + ".crt", fDir.Path() + "/" + leaf + ".key"};
        std::string ext = fDir.Path() + "/" + leaf + ".ext";
        std::string csr = fDir.Path() + "/" + leaf + ".csr";
        // The steps depend on each other, and || stops at the first that fails. The alternative
        // names go through an extension file because signing does not copy extensions from the
        // request by default.
        if (!write_file(ext, "subjectAltName=" + alternativeNames + "\n") ||
            !Run("req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=" + leaf +
                 " -keyout " + files.key + " -out " + csr) ||
            !Run("x509 -req -in " + csr + " -CA " + fCert + " -CAkey " + fKey +
                 " -CAcreateserial -days " + std::to_string(days) + " -extfile " + ext + " -out " +
                 files.cert))
            fError = "openssl could not issue " + leaf;
        return files;
    }

    // A certificate that signs itself, for `alternativeNames`.
    TLSFiles SelfSigned(const std::string& leaf, const std::string& alternativeNames)
    {
        // No CA signs this one, so trusting CertFile() does not make it acceptable to a client.
        TLSFiles files{fDir.Path() + "/" + leaf + ".crt", fDir.Path() + "/" + leaf + ".key"};
        if (!Run("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=" +
                 leaf + " -addext subjectAltName=" + alternativeNames + " -keyout " + files.key +
                 " -out " + files.cert))
            fError = "openssl could not make " + leaf;
        return files;
    }

private:
    // True only if openssl exits with 0. Its output replaces that of the previous run in
    // openssl.out.
    bool Run(const std::string& arguments)
    {
        std::string command = "openssl " + arguments + " >" + fDir.Path() + "/openssl.out 2>&1";
        return system(command.c_str()) == 0;
    }

    TempDir fDir;
    std::string fCert;
    std::string fKey;
    std::string fError;
};

// tinyproxy forwarding for 127.0.0.1.
class Tinyproxy : public Peer
{
public:
    Tinyproxy()
    {
        // -d keeps tinyproxy in the foreground, so that the process started is the one watched and
        // stopped.
        Launch("tinyproxy", [this](const std::string& binary, uint16 port) {
            std::string d = Dir();
            std::string conf = "Port " + std::to_string(port) +
                               "\n"
                               "Listen 127.0.0.1\n"
                               "Timeout 30\n"
                               "Allow 127.0.0.1\n"
                               "MaxClients 16\n"
                               "LogLevel Info\n"
                               "LogFile \"" +
                               d +
                               "/tinyproxy.log\"\n"
                               "PidFile \"" +
                               d + "/tinyproxy.pid\"\n";
            if (!write_file(d + "/tinyproxy.conf", conf))
                return std::vector<std::string>{};
            return std::vector<std::string>{binary, "-d", "-c", d + "/tinyproxy.conf"};
        });
    }
    // Reads the proxy's own log file; what it prints to its standard output goes to tinyproxy.out
    // instead.
    std::string Log() const { return read_file(Dir() + "/tinyproxy.log"); }
};

} // namespace peers
