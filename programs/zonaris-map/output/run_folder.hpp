// The --out folder of one run. After a successful run it holds exactly that
// run's outputs and run.json, which lists them; files that the previous
// run.json listed and this run does not write are removed. Nothing else in
// the folder is touched: only plain names of the kinds this program writes
// are ever removed or replaced, and symbolic links are never followed.
//
// The commit, in this order:
//   1. every output is written under a temporary name, .NAME.partial;
//   2. the new run.json is staged as .run.json.next: from here on the run is
//      complete on disk, and an interrupted commit is finished, not undone;
//   3. the old outputs are moved aside to .NAME.previous and the new ones
//      renamed into place;
//   4. .run.json.next is renamed to run.json: the commit;
//   5. the moved-aside files are removed.
// When step 3 fails, .run.json.next becomes .run.json.undo and the old set
// is put back. Every step can be redone from what the folder holds, so a run
// killed at any point (even by SIGKILL) is repaired by the next run into the
// same folder before that run does anything else. A lock on the folder keeps
// two runs from writing into it at once.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "output/run_manifest.hpp"

namespace zmap {

class InterruptGuard;

class RunFolder {
 public:
  using NoteSink = std::function<void(const std::string&)>;

  // Touches nothing yet. `guard` may be null (no interrupt handling); notes
  // go to `note`, by default to stderr.
  RunFolder(std::string directory, InterruptGuard* guard, NoteSink note = {});
  ~RunFolder();  // removes the temporary files of an uncommitted run
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // When the folder exists: locks it and repairs what an interrupted earlier
  // run left. Called first thing, so that a reader never sees the mix of an
  // interrupted commit once a later run has started.
  void repair_if_present();

  // Creates the folder and its parents when missing, then locks and repairs
  // it; needed before the first reserve().
  void create();

  // A file this run reads (the table, a mask or distance file): never removed
  // as a retired output nor replaced by an output, even with allow_overwrite.
  void protect_input(const std::string& path);

  // --overwrite: an output may replace a file of its name that no earlier
  // run of this program wrote (one that the folder's run.json does not list).
  void allow_overwrite(bool allow) { overwrite_ = allow; }

  // Before anything is read: --out is a folder this run can write into, or
  // one that it can create. Touches nothing; an output error otherwise.
  void check_folder() const;

  // Before computing: every file of `names` can be written. Each name fits
  // the file system with its temporary forms, nothing at those names is in
  // the way (see in_the_way below) and at least `least_bytes` are free. From
  // here on, reserving a name not in `names` is an internal error, so that
  // the check cannot miss a file the run writes. Touches nothing.
  void check_names(const std::vector<std::string>& names, unsigned long long least_bytes);

  // Reserves `name` (a plain file name) and returns the temporary path to
  // write it to (for writers that open files themselves, such as cairo's).
  std::string reserve(const std::string& name);
  // Opens the temporary file of `name` for writing with stdio.
  std::FILE* open(const std::string& name);
  // Closes a file from open(); an error while writing or closing is an
  // output error naming the file.
  void close(std::FILE* file, const std::string& name);

  // Commits the reserved files with `manifest` (whose files member is set
  // here) and returns the final paths, run.json last when it was written.
  std::vector<std::string> commit(RunManifest manifest);

  const std::string& directory() const { return directory_; }

  // The names reserved so far, in order.
  const std::vector<std::string>& reserved() const { return reserved_; }
  // What has been written so far to the temporary file of a reserved name.
  std::string written(const std::string& name) const;

  // Test seam: called with the number of each step of the commit that is
  // about to change the folder, so that a test can stop the process there.
  void set_step_hook(std::function<void(int step)> hook) { step_hook_ = std::move(hook); }

 private:
  struct Plan;
  void lock_and_repair();
  Plan plan_for(const std::vector<std::string>& new_files) const;
  void place(const Plan& plan);
  void discard_moved_aside(const Plan& plan);
  void undo(const Plan& plan);
  void remove_leftovers();
  void step(int number);
  std::string path(const std::string& name) const;
  std::string in_the_way(int dir_fd, const std::string& name,
                         const std::vector<std::string>& ours) const;
  void refuse_what_is_in_the_way(int dir_fd, const std::vector<std::string>& names) const;

  std::string directory_;
  InterruptGuard* guard_;
  NoteSink note_;
  int dir_fd_ = -1;
  std::vector<std::string> reserved_;
  std::vector<std::pair<unsigned long long, unsigned long long>> inputs_;  // device, inode
  bool overwrite_ = false;
  std::vector<std::string> planned_;  // from check_names; empty: not checked
  bool committed_ = false;
  int steps_ = 0;
  std::function<void(int)> step_hook_;
};

// True for a name that zonaris-map may write into --out and so may remove or
// replace there: no directory part, not hidden, one of its file kinds.
bool is_output_name(const std::string& name);

}  // namespace zmap
