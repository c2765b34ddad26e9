/*
 * Runs a test's body in a forked process and passes what it reports back over a pipe, a byte at a
 * time. Read polls that pipe, while Wait and Kill reap the process. ended_ is set once the process
 * is reaped, and from then on no call signals its pid or waits for it.
 */
#include "child.h"

#ifndef _WIN32

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

namespace child {

Child::Child(const std::function<int(int report)>& body) {
  int fds[2];
  if (pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  std::fflush(nullptr);  // else a child that calls exit() writes the test's buffered output again
  pid_ = fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid_ == 0) {
    close(fds[0]);
    _exit(body(fds[1]));
  }
  // Without this the parent itself would keep the pipe open for writing, and Read could not see
  // end of file when the child ends.
  close(fds[1]);
  report_ = fds[0];
}

Child::~Child() {
  if (!ended_) Kill();
  close(report_);
}

int Child::Read(int seconds) {
  pollfd p{report_, POLLIN, 0};
  int n;
  while ((n = poll(&p, 1, seconds * 1000)) < 0 && errno == EINTR) {
  }
  unsigned char byte;
  // A child that has ended makes poll return too; read then gives 0 and the result is -1.
  if (n <= 0 || read(report_, &byte, 1) != 1) return -1;
  return byte;
}

End Child::Wait(int seconds) {
  End end;
  if (ended_) return end;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    end.timedOut = true;
  }
  ended_ = true;
  if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

End Child::Kill() {
  if (ended_) return End();
  kill(pid_, SIGKILL);
  return Wait(kGenerousSeconds);
}

}  // namespace child

#endif  // _WIN32
