// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Roster.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "storage/File.h"
#include "storage/Resources.h"

// Maps application signatures to program files and starts those files as child processes. The
// Launch overloads that take a signature go through FindApp, which asks the registered paths first
// and then the running program itself; all of them end in the entry_ref overload, which spawns the
// process and leaves a detached thread to reap it.
extern char** environ;

namespace
{

struct Caseless {
    // Signatures that differ only in case are one key: adding "App/X" and then "app/x" leaves one
    // entry, with the second path.
    bool operator()(const std::string& a, const std::string& b) const
    {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

std::mutex gMutex;
// BRoster has no fields of its own, so all its objects share this map. Hold gMutex for every
// access.
std::map<std::string, std::string, Caseless> gKnownApps;

std::string own_program_file()
{
    char path[PATH_MAX];
    // readlink writes no terminating zero; the byte held back leaves room for the one added below.
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return "";
    path[n] = '\0';
    return path;
}

BRoster gRoster;

} // namespace

BRoster* be_roster = &gRoster;

status_t BRoster::GetAppSignature(const char* path, char* signature, size_t size)
{
    if (path == nullptr || signature == nullptr || size == 0)
        return B_BAD_VALUE;
    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return file.InitCheck();
    BResources resources(&file);
    size_t length = 0;
    const char* data = static_cast<const char*>(
        resources.LoadResource(B_MIME_STRING_TYPE, kAppSignatureResource, &length));
    if (data == nullptr || length == 0)
        return B_ENTRY_NOT_FOUND;
    // Stops at the first zero but never reads past the resource, so text stored without a
    // terminator works too.
    length = strnlen(data, length);
    // The terminator needs a byte as well: a size of 8 takes at most 7 characters. Longer text is
    // refused, not cut.
    if (length >= size)
        return B_BAD_VALUE;
    memcpy(signature, data, length);
    signature[length] = '\0';
    return B_OK;
}

status_t BRoster::AddAppPath(const char* signature, const char* path)
{
    if (signature == nullptr || path == nullptr || path[0] != '/')
        return B_BAD_VALUE;
    std::lock_guard lock(gMutex);
    gKnownApps[signature] = path;
    return B_OK;
}

status_t BRoster::FindApp(const char* signature, entry_ref* app) const
{
    if (signature == nullptr || app == nullptr)
        return B_BAD_VALUE;
    {
        std::lock_guard lock(gMutex);
        // Registered paths come first, so an entry for the running program's own signature
        // overrides its real file.
        auto known = gKnownApps.find(signature);
        if (known != gKnownApps.end()) {
            app->path = known->second;
            return B_OK;
        }
    }
    // The running program's file and signature are looked up once: they
    // do not change while it runs, and every picture is found through them.
    struct OwnProgram {
        std::string path;
        char signature[B_FILE_NAME_LENGTH] = "";
    };
    // Initialisation of a local static runs once even when several threads arrive together. A
    // failed lookup is kept as well, as an empty signature that the test below skips.
    static const OwnProgram own = [] {
        OwnProgram program;
        program.path = own_program_file();
        if (program.path.empty() || GetAppSignature(program.path.c_str(), program.signature,
                                                    sizeof(program.signature)) != B_OK)
            program.signature[0] = '\0';
        return program;
    }();
    if (own.signature[0] != '\0' && strcasecmp(own.signature, signature) == 0) {
        app->path = own.path;
        return B_OK;
    }
    return B_ENTRY_NOT_FOUND;
}

status_t BRoster::Launch(const char* signature, BMessage*, team_id* team) const
{
    return Launch(signature, 0, nullptr, team);
}

status_t BRoster::Launch(const char* signature, int argc, const char* const* args,
                         team_id* team) const
{
    entry_ref ref;
    if (status_t status = FindApp(signature, &ref); status != B_OK)
        return status;
    return Launch(&ref, argc, args, team);
}

status_t BRoster::Launch(const entry_ref* ref, int argc, const char* const* args,
                         team_id* team) const
{
    if (ref == nullptr || ref->path.empty() || argc < 0 || (argc > 0 && args == nullptr))
        return B_BAD_VALUE;
    std::vector<char*> argv;
    // argv[0] is the path and the caller's arguments follow: with argc 2 the vector holds path,
    // args[0], args[1] and the closing null that posix_spawn requires.
    argv.push_back(const_cast<char*>(ref->path.c_str()));
    for (int i = 0; i < argc; i++)
        argv.push_back(const_cast<char*>(args[i]));
    argv.push_back(nullptr);

    pid_t pid;
    // posix_spawn returns the error number itself, so errno is not consulted.
    int err = posix_spawn(&pid, ref->path.c_str(), nullptr, nullptr, argv.data(), environ);
    if (err != 0)
        return err == ENOENT ? B_ENTRY_NOT_FOUND : B_LAUNCH_FAILED;
    // The new process lives on its own; reap it when it ends so it does
    // not linger as a zombie of ours.
    std::thread([pid] {
        int ignored;
        // A signal can interrupt waitpid before the child ends; only that case is retried.
        while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    if (team != nullptr)
        *team = pid;
    return B_OK;
}
