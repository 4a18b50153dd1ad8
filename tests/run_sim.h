#pragma once
// Starts the built volute-sim as a user would, and collects what it wrote.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

struct TRun {
    int status;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Where volute-sim's standard output goes.
enum TStdout : std::uint8_t {
    soFile,    // the file "out" of the run's folder
    soFull,    // /dev/full: every write fails
    soNull,    // /dev/null
    soClosed,  // no standard output at all
};

// How volute-sim is started: its arguments (no shell reads them), its
// locale, its folder, its standard input and output, and a limit on the size
// of the files it writes.
struct TLaunch {
    std::vector<std::string> args;
    std::string locale = "fr_FR.UTF-8";
    std::filesystem::path dir;
    TStdout out = soFile;
    std::optional<rlim_t> fileSizeLimit{};
    // The XDG data folder, which holds the user's motor folder.
    std::optional<std::string> xdgDataHome{};
    // Standard input, through the file "in" of the run's folder; empty
    // (/dev/null) when none.
    std::optional<std::string> input{};
    // Variables taken out of the environment.
    std::vector<std::string> unset{};
    // A signal sent once `sendWhen` holds for the started process (looked
    // at every 10 ms, for at most 30 seconds).
    int signal = 0;
    std::function<bool(pid_t)> sendWhen{};
};

// Runs volute-sim as `launch` says, standard error to the file "err" of the
// run's folder; it is killed after 60 seconds.
inline TRun Launch(const TLaunch& launch) {
    const auto in = launch.dir / "in", out = launch.dir / "out", err = launch.dir / "err";
    std::filesystem::remove(out);
    if (launch.input) std::ofstream(in, std::ios::binary) << *launch.input;
    std::vector<std::string> argStrings{VOLUTE_SIM};
    argStrings.insert(argStrings.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment without the locale variables, then the locale asked for.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("LC_ALL=") || entry.starts_with("LC_NUMERIC=") ||
            entry.starts_with("LANG=") ||
            (launch.xdgDataHome && entry.starts_with("XDG_DATA_HOME=")))
            continue;
        bool unset = false;
        for (const std::string& name : launch.unset) unset |= entry.starts_with(name + "=");
        if (unset) continue;
        envStrings.emplace_back(entry);
    }
    envStrings.push_back("LC_ALL=" + launch.locale);
    if (launch.xdgDataHome) envStrings.push_back("XDG_DATA_HOME=" + *launch.xdgDataHome);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string dir = launch.dir.string(), outPath = out.string(), errPath = err.string();
    const std::string inPath = launch.input ? in.string() : std::string("/dev/null");

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        const int inFd = ::open(inPath.c_str(), O_RDONLY);
        const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (inFd == -1 || errFd == -1) ::_exit(126);
        ::dup2(inFd, STDIN_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        ::close(inFd);
        ::close(errFd);
        if (launch.out == soClosed) {
            ::close(STDOUT_FILENO);
        } else {
            const int outFd = launch.out == soFull ? ::open("/dev/full", O_WRONLY)
                              : launch.out == soNull
                                  ? ::open("/dev/null", O_WRONLY)
                                  : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (outFd == -1) ::_exit(126);
            ::dup2(outFd, STDOUT_FILENO);
            ::close(outFd);
        }
        if (launch.fileSizeLimit) {
            // The write past the limit fails instead of ending the program.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*launch.fileSizeLimit, *launch.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::alarm(60);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (pid != -1 && launch.signal) {
        for (int wait = 0; wait < 3000 && !(launch.sendWhen && launch.sendWhen(pid)); ++wait)
            ::usleep(10'000);
        ::kill(pid, launch.signal);
    }
    int raw = 0;
    if (pid == -1 || ::waitpid(pid, &raw, 0) != pid) return {-1, "", ""};
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}
