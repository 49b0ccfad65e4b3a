#pragma once

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

// Starts a program (arguments[0], the list ending in null) with its standard
// output and error going to the log file, in this process's environment with
// the given "NAME=value" settings in place of those names. Returns the child's
// id, or -1 with the reason in error.
inline pid_t StartPlayerProcess(const std::vector<const char*>& arguments, const std::string& log,
                                const std::vector<std::string>& settings, std::string& error)
{
    std::vector<std::string> environment = settings;
    for (char** e = environ; *e != nullptr; ++e)
    {
        bool replaced = false;
        for (const std::string& setting : settings)
            replaced = replaced || std::strncmp(*e, setting.c_str(), setting.find('=') + 1) == 0;
        if (!replaced)
            environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int failure = posix_spawn(&pid, arguments[0], &actions, nullptr, const_cast<char* const*>(arguments.data()),
                                    envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0)
    {
        error = std::strerror(failure);
        return -1;
    }
    return pid;
}
