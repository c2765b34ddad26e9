// A child process forked from a test, for what needs a process of its own:
// a save killed mid-write, a process that must exit though a save in it
// hangs, a save made as another user. POSIX systems only.
#pragma once

#ifndef _WIN32

#include <sys/types.h>

#include <functional>

namespace child {

// How a child ended.
struct End {
  bool timedOut = false;  // it did not end in time and was killed
  int code = -1;          // its exit code, when it exited
  int signal = 0;         // the signal that ended it, when one did
};

class Child {
 public:
  // Forks; the child runs body with the write end of a pipe to the parent
  // and leaves with _exit(its result), so nothing of the test process runs
  // at its exit unless body calls exit() itself.
  explicit Child(const std::function<int(int report)>& body);
  // Kills the child if it still runs.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next byte the child reported; -1 when none came within the time
  // given (or the child ended first).
  int Read(int seconds);
  // Waits for the child's end; one still running after the time given is
  // killed and reported as timed out.
  End Wait(int seconds);
  // Ends the child at once (SIGKILL) and waits for it.
  End Kill();

 private:
  pid_t pid_ = -1;
  int report_ = -1;  // the read end of the pipe
  bool ended_ = false;
};

// A generous bound on anything a child does here: a child still running
// after it hangs.
constexpr int kGenerousSeconds = 60;

}  // namespace child

#endif  // _WIN32
