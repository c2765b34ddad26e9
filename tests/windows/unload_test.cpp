// The DLL's unload: at the process's end it waits for nothing, whatever
// the threads the end stopped were doing; freed by its host it closes what
// is open. Each case runs tests/windows/unload_child.cpp in a process of
// its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

constexpr DWORD kGenerousMilliseconds = 60000;

struct ChildEnd {
  bool timedOut = false;
  DWORD code = DWORD(-1);
};

// Runs the child, beside this program, with the argument given; one still
// running after the generous bound hangs and is killed.
ChildEnd RunChild(const std::wstring& how) {
  ChildEnd run;
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (n == 0 || n == MAX_PATH) {
    ADD_FAILURE() << "no path of this program";
    return run;
  }
  std::wstring exe(self, n);
  exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"unload_child.exe";
  std::wstring line = L"\"" + exe + L"\" " + how;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ADD_FAILURE() << "CreateProcess failed: " << GetLastError();
    return run;
  }
  CloseHandle(process.hThread);
  if (WaitForSingleObject(process.hProcess, kGenerousMilliseconds) != WAIT_OBJECT_0) {
    run.timedOut = true;
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  GetExitCodeProcess(process.hProcess, &run.code);
  CloseHandle(process.hProcess);
  return run;
}

// A process that ends (by returning through exit() or by ExitProcess) while
// one of its threads is inside a call holding a profile's lock: the end
// stops that thread first, and the unload must not wait for its lock. Each
// way runs a few times, as the stop can fall between two calls.
TEST(Unload, TheProcessEndsThoughAThreadStoppedInACallHeldALock) {
  for (const wchar_t* how : {L"exit", L"ExitProcess"}) {
    for (int i = 0; i < 3; ++i) {
      const ChildEnd run = RunChild(how);
      EXPECT_FALSE(run.timedOut) << "by " << std::string(how, how + wcslen(how)) << ": hung";
      EXPECT_EQ(run.code, 0u) << "by " << std::string(how, how + wcslen(how));
    }
  }
}

// FreeLibrary with profiles open unloads the DLL, closing them, and the
// host goes on.
TEST(Unload, FreeLibraryWithProfilesOpenClosesThem) {
  const ChildEnd run = RunChild(L"FreeLibrary");
  EXPECT_FALSE(run.timedOut) << "hung";
  EXPECT_EQ(run.code, 0u);
}

}  // namespace
