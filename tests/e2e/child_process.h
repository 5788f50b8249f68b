#pragma once

// Runs a program as a child process with a given environment and standard input and
// collects its exit status and output; kills it when it takes too long.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelt::test {

struct ChildRun {
  std::vector<std::string> args;           // without the program itself
  std::map<std::string, std::string> env;  // the child's whole environment
  std::optional<std::string> stdinText;    // nullopt: standard input is /dev/null
  std::chrono::milliseconds timeout = std::chrono::seconds(30);
  // Runs on a thread of its own while the child runs (to read what it sends, or to
  // signal it); the run is over once both the child and this have finished.
  std::function<void(pid_t child)> whileRunning;
  // Standard error is a pipe whose reader is gone before the child starts.
  bool errorReaderGone = false;
  // Standard input is a pipe that stays open, with nothing written, until the child ends.
  bool stdinStaysOpen = false;
};

struct ChildResult {
  int exitCode = -1;  // -1 when it did not exit normally
  bool timedOut = false;
  std::string out;
  std::string err;
};

inline ChildResult RunChild(const std::string& program, const ChildRun& run) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    return {};
  }
  std::vector<std::string> argStore = {program};
  argStore.insert(argStore.end(), run.args.begin(), run.args.end());
  std::vector<std::string> envStore;
  for (const auto& [name, value] : run.env) envStore.push_back(name + "=" + value);
  std::vector<char*> argv, envp;
  for (auto& arg : argStore) argv.push_back(arg.data());
  for (auto& var : envStore) envp.push_back(var.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    int in = inPipe[0];
    if (!run.stdinText && !run.stdinStaysOpen) in = open("/dev/null", O_RDONLY);
    dup2(in, STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    // A test that ignores SIGPIPE for itself must not hand that on.
    signal(SIGPIPE, SIG_DFL);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (run.errorReaderGone) {
    close(errPipe[0]);
    errPipe[0] = -1;
  }
  if (run.stdinText) {
    // Small texts only: the pipe holds them without the child reading first.
    const std::string& text = *run.stdinText;
    [[maybe_unused]] ssize_t written = write(inPipe[1], text.data(), text.size());
  }
  if (!run.stdinStaysOpen) close(inPipe[1]);

  std::thread watcher;
  if (run.whileRunning) watcher = std::thread(run.whileRunning, pid);
  ChildResult result;
  const auto deadline = std::chrono::steady_clock::now() + run.timeout;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = run.errorReaderGone ? 1 : 2;
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (run.stdinStaysOpen) close(inPipe[1]);
  if (watcher.joinable()) watcher.join();
  return result;
}

// Waits until the child has a handler of its own for `signal` and is asleep (blocked on
// its printer, a file or its input), so a signal sent now reaches the program's own
// handling rather than its start-up; false when `bound` passes first.
inline bool WaitUntilBlockedCatching(pid_t child, int signal,
                                     std::chrono::milliseconds bound = std::chrono::seconds(20)) {
  const unsigned long long bit = 1ULL << (signal - 1);
  const std::string proc = "/proc/" + std::to_string(child);
  const auto until = std::chrono::steady_clock::now() + bound;
  while (std::chrono::steady_clock::now() < until) {
    bool catches = false;
    bool asleep = false;
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("State:", 0) == 0) asleep = line.find("S (sleeping)") != std::string::npos;
      if (line.rfind("SigCgt:", 0) == 0) catches = (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
    }
    if (catches && asleep) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace zelt::test
