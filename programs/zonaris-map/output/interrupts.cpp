/*
 * Takes the blocked signals on one watcher thread, which either ends the process or leaves the
 * signal in pending_ for a Deferral to act on. One mutex covers the clean-up set, the deferral
 * count, the pending signal and the stop flag. The destructor joins the watcher before it restores
 * the caller's signal mask.
 */
#include "output/interrupts.hpp"

#include <pthread.h>
#include <unistd.h>

namespace zmap {

InterruptGuard::InterruptGuard() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_mask_);
  watcher_ = std::thread([this] { watch(); });
}

InterruptGuard::~InterruptGuard() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // Wakes the watcher; it sees stopping_ and returns.
  pthread_kill(watcher_.native_handle(), SIGTERM);
  watcher_.join();
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

void InterruptGuard::remove_on_interrupt(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  cleanup_.insert(path);
}

void InterruptGuard::forget(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  cleanup_.erase(path);
}

// The caller holds mutex_, which is not given back, so no path can be registered after the
// removal.
void InterruptGuard::die_locked(int signal_number) {
  for (const auto& path : cleanup_) unlink(path.c_str());
  std::signal(signal_number, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal_number);
  // The watcher inherited the block, under which raise would leave the signal waiting.
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);  // only if the default action was to go on
}

void InterruptGuard::watch() {
  for (;;) {
    int signal_number = 0;
    if (sigwait(&signals_, &signal_number) != 0) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    if (deferrals_ > 0) {
      // The first signal held decides how the process ends.
      if (pending_ == 0) pending_ = signal_number;
      continue;
    }
    die_locked(signal_number);
  }
}

InterruptGuard::Deferral::Deferral(InterruptGuard* guard) : guard_(guard) {
  if (!guard_) return;
  std::lock_guard<std::mutex> lock(guard_->mutex_);
  ++guard_->deferrals_;
}

InterruptGuard::Deferral::~Deferral() {
  if (!guard_) return;
  std::unique_lock<std::mutex> lock(guard_->mutex_);
  // Deferrals nest, so only the last one to end acts.
  if (--guard_->deferrals_ == 0 && guard_->pending_ != 0) guard_->die_locked(guard_->pending_);
}

}  // namespace zmap
