// SPDX-License-Identifier: GPL-3.0-or-later
// What a thread of this process is blocked in, for tests that must act
// only once a thread waits in a given system call.
#pragma once

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>

// The system call number the thread named `name` is blocked in (from
// /proc/self/task/*/syscall), or -1 when it is running or not found. The
// system keeps 15 characters of a thread's name.
inline long thread_syscall(const char* name)
{
    char shortName[16];
    snprintf(shortName, sizeof(shortName), "%s", name);
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    long result = -1;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string base = std::string("/proc/self/task/") + entry->d_name;
        char comm[32] = {};
        if (FILE* f = fopen((base + "/comm").c_str(), "r")) {
            if (fgets(comm, sizeof(comm), f) == nullptr)
                comm[0] = '\0';
            fclose(f);
        }
        comm[strcspn(comm, "\n")] = '\0';
        if (strcmp(comm, shortName) != 0)
            continue;
        if (FILE* f = fopen((base + "/syscall").c_str(), "r")) {
            long number = -1;
            if (fscanf(f, "%ld", &number) == 1)
                result = number;
            fclose(f);
        }
        break;
    }
    closedir(tasks);
    return result;
}
