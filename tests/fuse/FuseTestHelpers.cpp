/*
 * Checks whether FUSE can be used here, and runs passthrough_fs as a child whose output goes to an
 * in-memory file. The constructor polls until the mount point shows another device than its
 * parent, the child exits, or time runs out. Unmount asks fusermount3 to detach, waits for the
 * child, kills it otherwise, and lazily detaches any leftover mount. Once FPid is -1, Unmount only
 * returns the stored exit code; the destructor relies on that.
 */
#include "fuse/FuseTestHelpers.h"

#include "support/posixProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int MountSeconds = 30;
constexpr int ExitSeconds = 30;
constexpr std::chrono::milliseconds PollStep{10};

}  // namespace

std::string FuseUnavailableReason() {
  const int Fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (Fd < 0) return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
  ::close(Fd);
  const char* Path = std::getenv("PATH");
  for (const std::string& Folder : SplitRecords(Path != nullptr ? Path : "", ':')) {
    // Empty PATH entries are skipped, not read as the current folder.
    if (!Folder.empty() && ::access((Folder + "/fusermount3").c_str(), X_OK) == 0) return {};
  }
  return "fusermount3 is not in PATH";
}

TFuseMount::TFuseMount(const std::string& Source, const std::string& MountPoint,
                       const std::vector<std::string>& Options)
    : FMountPoint(MountPoint) {
  // The error output lives in memory: the program may write to it while it runs, and no
  // reader has to keep up with it.
  FLog = ::memfd_create("passthrough_fs-errors", MFD_CLOEXEC);
  if (FLog < 0) throw std::runtime_error("memfd_create failed");
  std::vector<std::string> Argv{SF_PASSTHROUGH_PROGRAM};
  Argv.insert(Argv.end(), Options.begin(), Options.end());
  Argv.push_back(Source);
  Argv.push_back(MountPoint);
  TSpawnOptions Spawn;
  Spawn.EndWithTest = true;
  FPid = SpawnProcess(Argv, -1, FLog, FLog, Spawn);
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(MountSeconds);
  for (;;) {
    int Status = 0;
    // The child ending before the mount appears means mounting failed; clearing FPid makes later
    // Unmount calls return at once.
    if (::waitpid(FPid, &Status, WNOHANG) == FPid) {
      FPid = -1;
      // fuse_main's status for "mounting failed": no FUSE mount is allowed here.
      FRefused = WIFEXITED(Status) && WEXITSTATUS(Status) == 4;
      FProblem = std::string(FRefused ? "mounting refused" : "passthrough_fs failed") +
                 " (exit status " + std::to_string(ExitCodeOf(Status)) + "): " + ErrorOutput();
      return;
    }
    if (IsMountPoint()) {
      FMounted = true;
      return;
    }
    if (std::chrono::steady_clock::now() > Deadline) {
      FProblem = "not mounted after " + std::to_string(MountSeconds) + " s: " + ErrorOutput();
      // With nothing mounted, fusermount3 keeps failing, so Unmount retries for about two seconds,
      // then kills the child.
      Unmount();
      return;
    }
    std::this_thread::sleep_for(PollStep);
  }
}

TFuseMount::~TFuseMount() {
  try {
    Unmount();
  } catch (...) {
    // If Unmount threw, the child is still killed and reaped so it cannot outlive this object.
    if (FPid > 0) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  if (FLog >= 0) ::close(FLog);
}

int TFuseMount::Unmount() {
  if (FPid < 0) return FExitCode;
  // Right after the last access the kernel may still call the mount busy for a moment.
  bool Asked = false;
  // Up to 20 attempts with 19 pauses of 100 ms, about 1.9 s plus the runs themselves.
  for (int Attempt = 0; Attempt < 20 && !Asked; ++Attempt) {
    if (Attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Asked = RunProgram({"fusermount3", "-u", FMountPoint}).ExitCode == 0;
  }
  int Status = 0;
  if (Asked && WaitForExit(ExitSeconds, Status)) {
    FExitCode = ExitCodeOf(Status);
  } else {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    FExitCode = -1;
  }
  FPid = -1;
  FMounted = false;
  // A mount left behind by a killed child is detached lazily; the result of that run is ignored.
  if (IsMountPoint()) RunProgram({"fusermount3", "-u", "-z", FMountPoint});
  return FExitCode;
}

bool TFuseMount::IsMountPoint() const {
  struct stat Point, Parent;
  // A mount whose file system has died answers ENOTCONN.
  if (::stat(FMountPoint.c_str(), &Point) != 0) return errno == ENOTCONN;
  const std::string ParentPath = fs::path(FMountPoint).parent_path().string();
  // A mount point lies on another device than its parent. A bare name such as "view" has an empty
  // parent, whose stat fails, giving false.
  return ::stat(ParentPath.c_str(), &Parent) == 0 && Point.st_dev != Parent.st_dev;
}

bool TFuseMount::WaitForExit(int Seconds, int& Status) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  for (;;) {
    const pid_t Done = ::waitpid(FPid, &Status, WNOHANG);
    if (Done == FPid) return true;
    // EINTR retries; any other waitpid error ends the wait as a failure.
    if (Done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() > Deadline) return false;
    std::this_thread::sleep_for(PollStep);
  }
}

std::string TFuseMount::ErrorOutput() const {
  std::string Text;
  char Buffer[4096];
  // pread leaves the file offset alone, so the child keeps appending while this reads everything
  // so far.
  for (off_t Offset = 0;;) {
    const ssize_t Got = ::pread(FLog, Buffer, sizeof Buffer, Offset);
    if (Got <= 0) break;
    Text.append(Buffer, static_cast<std::size_t>(Got));
    Offset += Got;
  }
  return Text;
}
