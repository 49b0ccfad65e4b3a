#pragma once

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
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

// What the process wrote to its log so far.
inline std::string ReadProcessLog(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether the process ended (and was reaped); its exit status, or -1 while it
// runs or when a signal ended it.
inline int PollProcessExit(pid_t pid, bool& ended)
{
    int status = 0;
    ended = waitpid(pid, &status, WNOHANG) == pid;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends a process the test left running and reaps it.
inline void KillProcess(pid_t& pid)
{
    if (pid > 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

// Whether the output says the window driver found no display, so the player
// runs on without a window.
inline bool RunsWithoutWindow(const std::string& output)
{
    return output.find("; running headless") != std::string::npos;
}

// Asks `done` again every few milliseconds until it holds or the deadline
// passes; whether it held.
template <typename Condition> bool WaitUntil(std::chrono::steady_clock::time_point deadline, Condition done)
{
    for (;;)
    {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
