// Helpers of the tests on FUSE views: whether a view can be mounted here, and a mount of
// passthrough_fs that never outlives the test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Process.h"

// Why no FUSE view can be mounted here, or empty when one can: /dev/fuse cannot be opened, or
// fusermount3 (which unmounts) is not in PATH.
std::string FuseUnavailableReason();

// passthrough_fs serving Source at MountPoint (an empty folder), with Options before the two
// folders. The constructor returns once the view is mounted, or once it is known that it will
// not be: the system refused to mount (Refused: the test has nothing to run on), or the
// program failed otherwise. The file system ends with the test that started it, and the
// destructor unmounts whatever is still mounted, lazily as a last resort.
class TFuseMount {
 public:
  TFuseMount(const std::string& Source, const std::string& MountPoint,
             const std::vector<std::string>& Options);
  ~TFuseMount();
  TFuseMount(const TFuseMount&) = delete;
  TFuseMount& operator=(const TFuseMount&) = delete;

  bool Mounted() const { return FMounted; }
  bool Refused() const { return FRefused; }
  // What went wrong, with the program's error output; empty while all is well.
  const std::string& Problem() const { return FProblem; }
  // Unmounts with fusermount3 -u and answers the exit status of the file system; -1 when it
  // did not end by itself and was unmounted lazily and killed.
  int Unmount();

 private:
  bool IsMountPoint() const;
  bool WaitForExit(int Seconds, int& Status);
  std::string ErrorOutput() const;

  std::string FMountPoint;
  int FLog = -1;  // the program's error output
  pid_t FPid = -1;
  int FExitCode = -1;
  bool FMounted = false;
  bool FRefused = false;
  std::string FProblem;
};
