#pragma once
// Starting and watching an external program without a shell: the argument vector is passed as it
// is (no quoting, no word splitting), the child gets its own process group so that stopping it also
// stops whatever it started, and it inherits none of our descriptors beyond 0, 1 and 2.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pyxtar {

class ChildProcess {
 public:
  enum class State { NotStarted, Running, Exited, Signalled, Lost };

  ChildProcess() = default;
  ~ChildProcess();  // a child still running is stopped and reaped
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (looked up as a path, not on PATH) with the arguments argv, in the directory
  // `workingDirectory` ("" keeps ours). Returns false with errorCode()/errorText() set when the
  // program cannot be started (missing, not executable, bad directory).
  bool start(const std::vector<std::string>& argv, const std::string& workingDirectory);

  // Looks at the child without waiting: Running, or Exited / Signalled once it has ended (it is
  // reaped then), Lost when its status cannot be read.
  State poll();

  // Waits until the child has ended (or at most `timeoutMs` milliseconds; negative waits forever).
  State wait(int timeoutMs = -1);

  // Waits until the child has ended, calling `pump` about every `pumpMs` milliseconds meanwhile (a
  // window's events). When `pump` answers false the child is stopped (see stop) and the wait ends.
  // The waits of a window on an outside program go this way: they end when the program ends or
  // the user stops, never by a guess of how long the program needs.
  State waitPumping(const std::function<bool()>& pump, int pumpMs = 50);

  // Asks the child's process group to end (SIGTERM), and kills what is left of the group (SIGKILL)
  // after `graceMs` milliseconds, also when the child itself has already ended. The wait ends as
  // soon as no member of the group runs any more: a member that has ended but is not reaped yet
  // (by its parent or the init process) counts as gone. The child is always reaped. `pump` (may
  // be empty) is called about every 20 ms while waiting (a window's events).
  void stop(int graceMs = 2000, const std::function<void()>& pump = {});

  State state() const { return state_; }
  int exitCode() const { return exitCode_; }   // valid when Exited
  int signal() const { return signal_; }       // valid when Signalled
  pid_t pid() const { return pid_; }
  int errorCode() const { return errorCode_; }  // errno of a failed start or poll
  const std::string& errorText() const { return errorText_; }

  // A readable account of how the child ended ("exit code 2", "killed by signal 9 (Killed)").
  std::string describeEnd() const;

 private:
  void setError(int code);
  void record(int status);

  pid_t pid_ = -1;
  State state_ = State::NotStarted;
  int exitCode_ = 0;
  int signal_ = 0;
  int errorCode_ = 0;
  std::string errorText_;
};

}  // namespace pyxtar
