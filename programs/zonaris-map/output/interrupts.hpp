// SIGINT and SIGTERM while zonaris-map writes its outputs. Outside a deferral
// an interrupt removes the temporary files registered so far and ends the
// process by the signal, as it would have without this guard. Inside one
// (the commit of an output folder) it is held until the deferral ends, so
// that the folder never stays half-renamed; then the process ends by it.
//
// The signals are blocked in every thread and taken by one watcher thread
// with sigwait, so the clean-up runs as ordinary code, not in a handler.
// The guard must therefore exist before any other thread is started: threads
// inherit the blocked signals from the thread that starts them.
#pragma once

#include <csignal>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace zmap {

class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // Files removed when an interrupt ends the process.
  void remove_on_interrupt(const std::string& path);
  void forget(const std::string& path);

  // Holds interrupts from construction to destruction.
  class Deferral {
   public:
    explicit Deferral(InterruptGuard* guard);
    ~Deferral();
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;

   private:
    InterruptGuard* guard_;
  };

 private:
  void watch();
  [[noreturn]] void die_locked(int signal_number);

  sigset_t signals_{};
  sigset_t previous_mask_{};
  std::mutex mutex_;
  std::set<std::string> cleanup_;
  int deferrals_ = 0;
  int pending_ = 0;  // a signal held by a deferral
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace zmap
