/*
 * Writes the outputs of a run into a folder so that either the new set or the previous one ends up
 * in place, even if the run is killed. Files are first written under hidden temporary names. The
 * commit flushes them, stages a manifest that lists them, moves old files aside, renames the new
 * ones into place and renames the manifest last; on a failure it goes back. The staged manifest
 * and the undo mark on disk tell the next run that locks the folder whether to finish or to undo.
 * The open directory descriptor carries the lock and is the base of the renames. Checks of folder
 * and names belong before the first reservation, and the commit comes last.
 */
#include "output/run_folder.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "errors.hpp"
#include "output/interrupts.hpp"

namespace zmap {

namespace {

// These three names are the state of a commit on disk. The partial one is still being written and
// is worthless after a kill; next means that every new file is complete and the commit can be
// finished; undo means that the old set is being put back.
constexpr const char* staged_manifest = ".run.json.next";
constexpr const char* undo_manifest = ".run.json.undo";
constexpr const char* manifest_partial = ".run.json.partial";
// A run.json larger than this is not one of ours.
constexpr off_t largest_manifest = 64 << 20;

std::string partial_name(const std::string& name) { return "." + name + ".partial"; }
std::string previous_name(const std::string& name) { return "." + name + ".previous"; }
// The longest name a file of the run takes on its way: its moved-aside form.
std::size_t longest_form(const std::string& name) { return previous_name(name).size(); }

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string error_text() { return std::strerror(errno); }

// Creates the directory and its missing parents.
void make_directories(const std::string& path) {
  // Works from the top down: "/data/out" gives "/data" and then "/data/out". The search begins
  // after the current slash, so a leading one is not taken for an empty name.
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    // An existing entry is accepted here whatever it is; the check after the loop finds out
    // whether the full path is a directory.
    if (mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
      output_error(partial + ": cannot create the directory: " + error_text());
    }
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    output_error(path + ": not a directory");
  }
}

}  // namespace

// Also applied to names read from a manifest on disk before files are moved or removed, so it must
// stay strict: a slash could lead out of the folder, and a leading dot is kept for the temporary
// names. The manifest's own name does not pass.
bool is_output_name(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return false;
  for (const char* kind :
       {".csv", ".asc", ".prj", ".tif", ".gpkg", ".geojson", ".png", ".svg", ".pdf", ".html"}) {
    if (ends_with(name, kind) && name.size() > std::strlen(kind)) return true;
  }
  return false;
}

namespace {

enum class Entry { absent, regular, link, directory, other };

// Looks at the entry itself, so a symbolic link is reported as a link whatever it points to. Any
// failure to look it up counts as absent.
Entry entry_at(int dir_fd, const std::string& name) {
  struct stat info {};
  if (fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return Entry::absent;
  if (S_ISREG(info.st_mode)) return Entry::regular;
  if (S_ISLNK(info.st_mode)) return Entry::link;
  if (S_ISDIR(info.st_mode)) return Entry::directory;
  return Entry::other;
}

// The whole of a regular file, or nothing when it cannot be read.
std::optional<std::string> read_small_file(int dir_fd, const std::string& name) {
  const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::string> text;
  // The size limit is tested before the buffer is allocated, so a huge file under the manifest's
  // name costs no memory.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= largest_manifest) {
    std::string content(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
      // read may return less than asked for, hence the loop. A file that ends before its stated
      // size gives nothing rather than a truncated text.
      const ssize_t got = read(fd, content.data() + done, content.size() - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    if (done == content.size()) text = std::move(content);
  }
  ::close(fd);
  return text;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Compares device and inode, not paths, so an input is recognised under another path or through a
// hard link.
bool contains_input(const std::vector<std::pair<unsigned long long, unsigned long long>>& inputs,
                    const struct stat& info) {
  const std::pair<unsigned long long, unsigned long long> id{info.st_dev, info.st_ino};
  return std::find(inputs.begin(), inputs.end(), id) != inputs.end();
}

}  // namespace

// Follows links, so what is remembered is the file really read. An input that cannot be found is
// passed over. Call it before the checks and the commit, which consult this list.
void RunFolder::protect_input(const std::string& input) {
  struct stat info {};
  if (stat(input.c_str(), &info) == 0) inputs_.emplace_back(info.st_dev, info.st_ino);
}

namespace {

// Trailing slashes do not count: "a/b/" gives "a", "/a" gives "/", and "a" gives ".".
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_not_of('/') == std::string::npos
                                ? std::string::npos
                                : path.find_last_of('/', path.find_last_not_of('/'));
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder itself when it exists, else the nearest existing folder above it
// that it would be created in; an output error for a path that cannot be a
// folder: a file, a link to nothing, or a path under a file.
std::string existing_folder_of(const std::string& directory) {
  // With only /data present, /data/new/run is looked up first, then /data/new, then /data, which
  // is returned. Nothing is created on the way.
  std::string at = directory;
  while (true) {
    struct stat info {};
    if (stat(at.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return at;
      if (at == directory)
        output_error(directory + ": not a directory but a file; --out names a folder");
      output_error(directory + ": cannot be created, because " + at + " is a file, not a folder");
    }
    if (errno == ENOTDIR) {
      // A part further up is a file: found on the way there.
    } else if (errno != ENOENT) {
      output_error(directory + ": cannot be used as the output folder: " + error_text());
    } else if (lstat(at.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      if (at == directory) {
        output_error(directory + ": --out is a symbolic link to a place that does not exist");
      }
      output_error(directory + ": cannot be created, because " + at +
                   " is a symbolic link to a place that does not exist");
    }
    const std::string up = parent_of(at);
    // The parent of "." is "." again, so without this test the loop would not end.
    if (up == at) output_error(directory + ": no part of the path exists");
    at = up;
  }
}

// The files that the folder's run.json lists, when this program wrote it.
std::vector<std::string> listed_outputs(int dir_fd) {
  // Without a readable manifest of this program the list is empty, so every file already in the
  // folder counts as someone else's.
  if (entry_at(dir_fd, manifest_name) != Entry::regular) return {};
  const auto text = read_small_file(dir_fd, manifest_name);
  if (!text) return {};
  PreviousRun previous = read_previous_run(*text);
  return previous.ours ? std::move(previous.files) : std::vector<std::string>{};
}

// A name for messages: a very long one by its start and its length.
std::string shown_name(const std::string& name) {
  constexpr std::size_t shown = 60;
  if (name.size() <= shown) return name;
  return name.substr(0, shown) + "... (" + std::to_string(name.size()) + " characters)";
}

}  // namespace

void RunFolder::check_folder() const {
  const std::string existing = existing_folder_of(directory_);
  // Creating and renaming entries takes both write and search permission on the folder. For a
  // folder that does not exist yet the nearest existing one above it is tested.
  if (access(existing.c_str(), W_OK | X_OK) != 0) {
    const std::string what = existing == directory_
                                 ? directory_ + ": cannot write into the folder"
                                 : directory_ + ": cannot create the folder in " + existing;
    output_error(what + ": " + error_text());
  }
}

// Returns the reason for a refusal, or an empty string when the name is free or may be replaced.
std::string RunFolder::in_the_way(int dir_fd, const std::string& name,
                                  const std::vector<std::string>& ours) const {
  struct stat info {};
  if (fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return "";
  if (S_ISDIR(info.st_mode)) return "a directory of that name is in the way";
  // Stands before the overwrite test on purpose: --overwrite may replace foreign files but not an
  // input of the run.
  if (contains_input(inputs_, info)) {
    return "an input of this run has that name, and an input is never replaced; choose another "
           "--out";
  }
  if (contains(ours, name) || overwrite_) return "";
  return "a file of that name is in the folder, and no run.json of zonaris-map there lists it as "
         "an earlier run's output; move it, choose another --out, or pass --overwrite to replace "
         "it";
}

void RunFolder::refuse_what_is_in_the_way(int dir_fd, const std::vector<std::string>& names) const {
  const std::vector<std::string> ours = listed_outputs(dir_fd);
  for (const auto& name : names) {
    const std::string why = in_the_way(dir_fd, name, ours);
    if (!why.empty()) output_error(path(name) + ": " + why);
  }
}

// Meant for the time before the computation, so that a long run does not fail at its end over a
// name or a full disk. It creates nothing; once everything passes, the names bind reserve().
void RunFolder::check_names(const std::vector<std::string>& names, unsigned long long least_bytes) {
  const std::string existing = existing_folder_of(directory_);
  const long name_max = pathconf(existing.c_str(), _PC_NAME_MAX);
  for (const auto& name : names) {
    // The moved-aside form is 10 bytes longer than the name, so where 255 bytes are allowed a name
    // may have 245. pathconf gives -1 when there is no limit, and the test is then skipped.
    if (name_max > 0 && longest_form(name) > static_cast<std::size_t>(name_max)) {
      output_error(path(shown_name(name)) +
                   ": the file name is too long for the file system, which allows " +
                   std::to_string(name_max) + " bytes (" + std::to_string(longest_form(name)) +
                   " with the temporary name it is first written under); give the trait or "
                   "locus a shorter name");
    }
    // PATH_MAX counts the closing null byte, hence >= and not >.
    if (directory_.size() + 1 + longest_form(name) >= PATH_MAX) {
      output_error(path(shown_name(name)) + ": the path is too long (the limit is " +
                   std::to_string(PATH_MAX) + " bytes); choose a shorter --out");
    }
  }
  // Uses the space open to ordinary users, in units of f_frsize. If the file system gives no
  // answer the test is skipped.
  struct statvfs space {};
  if (statvfs(existing.c_str(), &space) == 0) {
    const unsigned long long free_bytes =
        static_cast<unsigned long long>(space.f_bavail) * space.f_frsize;
    if (free_bytes < least_bytes) {
      output_error(directory_ + ": the outputs take at least " + std::to_string(least_bytes >> 20) +
                   " MiB, but only " + std::to_string(free_bytes >> 20) +
                   " MiB are free on its file system");
    }
  }
  // A folder that does not exist yet has nothing in the way.
  if (existing == directory_) {
    // Borrows the locked descriptor when there is one. Only a descriptor opened here is closed
    // again, on both ways out, because closing dir_fd_ would give up the lock.
    const int fd =
        dir_fd_ >= 0 ? dir_fd_ : ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) output_error(directory_ + ": cannot open the folder: " + error_text());
    try {
      refuse_what_is_in_the_way(fd, names);
    } catch (...) {
      if (fd != dir_fd_) ::close(fd);
      throw;
    }
    if (fd != dir_fd_) ::close(fd);
  }
  planned_ = names;
}

// What one commit does to the folder. It is worked out before anything is moved, and place, undo
// and discard_moved_aside all follow the same plan.
struct RunFolder::Plan {
  std::vector<std::string> files;    // the run being committed
  std::vector<std::string> retired;  // listed by the previous run.json, not written again
  bool write_manifest = true;        // false when run.json is not ours to replace
};

// Touches nothing on disk; the folder is created and locked by the first call that needs it. The
// guard may be null, and without a sink notes go to stderr.
RunFolder::RunFolder(std::string directory, InterruptGuard* guard, NoteSink note)
    : directory_(std::move(directory)), guard_(guard), note_(std::move(note)) {
  if (!note_) {
    note_ = [](const std::string& text) {
      std::fprintf(stderr, "zonaris-map: note: %s\n", text.c_str());
    };
  }
}

// Leaving without a commit removes the temporary files of this run. The guard forgets their paths
// only after that, so an interrupt in between still finds them listed.
RunFolder::~RunFolder() {
  if (dir_fd_ >= 0 && !committed_) {
    for (const auto& name : reserved_) unlinkat(dir_fd_, partial_name(name).c_str(), 0);
    unlinkat(dir_fd_, manifest_partial, 0);
  }
  if (guard_) {
    for (const auto& name : reserved_) guard_->forget(path(partial_name(name)));
    guard_->forget(path(manifest_partial));
  }
  if (dir_fd_ >= 0) ::close(dir_fd_);  // releases the lock
}

std::string RunFolder::path(const std::string& name) const { return directory_ + "/" + name; }

// Called just before each change that a commit makes on disk, with a running number, so that a
// hook can act between any two of them. commit restarts the count.
void RunFolder::step(int number) {
  if (step_hook_) step_hook_(number);
}

// Like create, but a folder that does not exist is left so. Both do nothing once the folder is
// locked.
void RunFolder::repair_if_present() {
  if (dir_fd_ >= 0) return;
  struct stat info {};
  if (stat(directory_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  lock_and_repair();
}

void RunFolder::create() {
  if (dir_fd_ >= 0) return;
  make_directories(directory_);
  lock_and_repair();
}

void RunFolder::lock_and_repair() {
  dir_fd_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) output_error(directory_ + ": cannot open the folder: " + error_text());
  // Does not wait: a second run on the same folder fails at once. The lock belongs to the open
  // descriptor, so it goes when that is closed or the process dies, and no stale lock file can
  // remain.
  if (flock(dir_fd_, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    ::close(dir_fd_);
    // Marks the folder as not held, so the destructor does not delete files in a folder that
    // another run is using.
    dir_fd_ = -1;
    if (busy) output_error(directory_ + ": another zonaris-map run is writing into this folder");
    output_error(directory_ + ": cannot lock the folder: " + error_text());
  }
  const bool undoing = entry_at(dir_fd_, undo_manifest) == Entry::regular;
  const bool staged = entry_at(dir_fd_, staged_manifest) == Entry::regular;
  if (undoing || staged) {
    // The undo mark decides when both files are there: its commit has begun to go back, and moving
    // on would mix the two sets.
    const auto text = read_small_file(dir_fd_, undoing ? undo_manifest : staged_manifest);
    const PreviousRun interrupted = read_previous_run(text ? *text : std::string());
    // These names are about to be renamed and removed, so a single one that is not an output name
    // stops the repair before anything is touched.
    const bool names_ours =
        std::all_of(interrupted.files.begin(), interrupted.files.end(), is_output_name);
    if (!interrupted.ours || !names_ours) {
      output_error(path(undoing ? undo_manifest : staged_manifest) +
                   ": an interrupted commit left this file, but it cannot be read; remove it "
                   "to write into the folder again");
    }
    // The run.json in the folder is still that of the run before, because a commit replaces it
    // last; it tells which old files the interrupted commit was retiring.
    const Plan plan = plan_for(interrupted.files);
    if (undoing) {
      undo(plan);
      note_(directory_ + ": put back the outputs of the run before an interrupted one");
    } else {
      try {
        place(plan);
        discard_moved_aside(plan);
        note_(directory_ + ": finished the commit of an interrupted earlier run");
      } catch (const Failure& f) {
        undo(plan);
        note_(directory_ + ": could not finish the commit of an interrupted earlier run (" +
              f.what() + "); put back the outputs of the run before it");
      }
    }
  }
  // Must follow the repair: it deletes moved-aside files, which are the only copies of the old
  // outputs until the commit is finished or undone.
  remove_leftovers();
}

// Temporary and moved-aside files of our own kinds that no commit needs any
// more: what a run killed before its commit, or during its clean-up, left.
void RunFolder::remove_leftovers() {
  // closedir closes the descriptor it was given, so it gets a duplicate; dir_fd_ has to stay open
  // to hold the lock.
  DIR* listing = fdopendir(dup(dir_fd_));
  if (!listing) return;
  std::vector<std::string> leftovers;
  while (const dirent* e = readdir(listing)) {
    const std::string name = e->d_name;
    if (name.size() < 2 || name.front() != '.') continue;
    for (const std::string tail : {".partial", ".previous"}) {
      if (!ends_with(name, tail)) continue;
      // ".a.csv.partial" gives "a.csv". Only names that are outputs or the manifest once stripped
      // are taken, so other hidden files stay.
      const std::string inner = name.substr(1, name.size() - 1 - tail.size());
      if ((is_output_name(inner) || inner == manifest_name) &&
          entry_at(dir_fd_, name) == Entry::regular) {
        leftovers.push_back(name);
      }
    }
  }
  closedir(listing);
  std::sort(leftovers.begin(), leftovers.end());
  // Deletes after the listing is closed, so the directory does not change while it is being read.
  for (const auto& name : leftovers) unlinkat(dir_fd_, name.c_str(), 0);
}

// Retires what the previous run listed and this one does not write: with a.csv and b.csv listed
// before and b.csv and c.csv new, a.csv goes. Inputs, odd names and entries that are no longer
// regular files are left alone with a note. Without a run.json nothing is retired.
RunFolder::Plan RunFolder::plan_for(const std::vector<std::string>& new_files) const {
  Plan plan;
  plan.files = new_files;
  const Entry manifest = entry_at(dir_fd_, manifest_name);
  if (manifest == Entry::absent) return plan;
  const std::string shown = path(manifest_name);
  const auto text =
      manifest == Entry::regular ? read_small_file(dir_fd_, manifest_name) : std::nullopt;
  const PreviousRun previous = text ? read_previous_run(*text) : PreviousRun{};
  if (!previous.ours) {
    const std::string why = manifest == Entry::link      ? "it is a symbolic link"
                            : manifest != Entry::regular ? "it is not a regular file"
                            : !text                      ? "it cannot be read"
                                                         : previous.problem;
    note_(shown + " is left alone because " + why +
          "; so no run.json is written and no earlier output is removed");
    // The outputs are still committed; only the manifest is held back, so that a foreign run.json
    // survives.
    plan.write_manifest = false;
    return plan;
  }
  for (const auto& name : previous.files) {
    if (contains(new_files, name) || contains(plan.retired, name)) continue;
    if (!is_output_name(name)) {
      note_(shown + " lists '" + name + "', not a name zonaris-map writes; left it alone");
      continue;
    }
    struct stat info {};
    if (fstatat(dir_fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        contains_input(inputs_, info)) {
      note_(path(name) + " from the previous run is an input of this one; left it alone");
      continue;
    }
    const Entry e = entry_at(dir_fd_, name);
    if (e == Entry::absent) {
      // Moved aside by an interrupted commit that is being finished or undone.
      if (entry_at(dir_fd_, previous_name(name)) == Entry::regular) plan.retired.push_back(name);
      continue;
    }
    if (e != Entry::regular) {
      note_(path(name) + " from the previous run is no longer a regular file; left it alone");
      continue;
    }
    plan.retired.push_back(name);
  }
  return plan;
}

// Returns the temporary path for a writer that opens the file itself; open() is the same for a
// stdio stream. Each name can be reserved once, and a bad one is a mistake in the program, hence
// logic_error and not an output error.
std::string RunFolder::reserve(const std::string& name) {
  if (dir_fd_ < 0) create();
  if (!is_output_name(name) || contains(reserved_, name)) {
    throw std::logic_error("RunFolder::reserve: bad or repeated name " + name);
  }
  // Keeps check_names honest: a name that it did not see has not been tested for length or for a
  // file in the way. Without a prior check any output name is accepted.
  if (!planned_.empty() && !contains(planned_, name)) {
    throw std::logic_error("RunFolder::reserve: " + name + " was not among the checked names");
  }
  reserved_.push_back(name);
  const std::string temporary = path(partial_name(name));
  // Registered before the file exists, so no moment is left in which an interrupt would leave it
  // behind.
  if (guard_) guard_->remove_on_interrupt(temporary);
  // A stale temporary of that name would be written through if it were a link.
  unlinkat(dir_fd_, partial_name(name).c_str(), 0);
  return temporary;
}

// Reads the temporary file, so its writer must have closed it and the commit must not have renamed
// it yet.
std::string RunFolder::written(const std::string& name) const {
  if (!contains(reserved_, name))
    throw std::logic_error("RunFolder::written: not reserved: " + name);
  const std::string temporary = path(partial_name(name));
  std::FILE* f = std::fopen(temporary.c_str(), "rb");
  if (!f) output_error(temporary + ": cannot read back: " + error_text());
  std::string bytes;
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) output_error(temporary + ": cannot read back: " + error_text());
  return bytes;
}

std::FILE* RunFolder::open(const std::string& name) {
  const std::string temporary = reserve(name);
  // The x makes fopen fail if the file exists. reserve() has just removed any old one, so the
  // stream belongs to a new file and does not follow a link.
  std::FILE* f = std::fopen(temporary.c_str(), "wbx");
  if (!f) output_error(path(name) + ": cannot write: " + error_text());
  return f;
}

void RunFolder::close(std::FILE* file, const std::string& name) {
  // Both results are taken before either is acted on: fclose frees the stream, so the flag must be
  // read first, and its own flush can be what meets a full disk.
  const bool write_failed = std::ferror(file) != 0;
  const bool close_failed = std::fclose(file) != 0;
  if (write_failed || close_failed) output_error(path(name) + ": write failed: " + error_text());
}

namespace {

void sync_file(int dir_fd, const std::string& name, const std::string& shown) {
  // fsync works on the file and not on the descriptor that wrote it, so opening it again for
  // reading is enough to flush what another writer left.
  const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    // Saved before close, which may change errno.
    const std::string why = error_text();
    if (fd >= 0) ::close(fd);
    output_error(shown + ": cannot flush the finished file to disk: " + why);
  }
  ::close(fd);
}

void write_whole(int dir_fd, const std::string& name, const std::string& text,
                 const std::string& shown) {
  const int fd =
      openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) output_error(shown + ": cannot write: " + error_text());
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from the first byte not yet
    // written.
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put <= 0) {
      const std::string why = error_text();
      ::close(fd);
      output_error(shown + ": write failed: " + why);
    }
    done += static_cast<std::size_t>(put);
  }
  if (fsync(fd) != 0 || ::close(fd) != 0) output_error(shown + ": write failed: " + error_text());
}

}  // namespace

// Failures before the manifest is staged leave the previous outputs as they were. Later ones are
// undone, and the error is then passed on. Returns the paths now in place, with run.json only if
// it was written.
std::vector<std::string> RunFolder::commit(RunManifest manifest) {
  if (dir_fd_ < 0) create();
  const InterruptGuard::Deferral hold(guard_);
  steps_ = 0;
  // What would make a rename fail, or replace what is not ours, is caught
  // before the folder changes (again: a file may have come since the check).
  refuse_what_is_in_the_way(dir_fd_, reserved_);
  const Plan plan = plan_for(reserved_);
  // Contents reach the disk before any rename does; otherwise a power failure could leave a final
  // name on an empty or partial file.
  for (const auto& name : reserved_) {
    step(++steps_);
    sync_file(dir_fd_, partial_name(name), path(name));
  }
  manifest.files = reserved_;
  manifest.execution.end = utc_now();
  step(++steps_);
  if (guard_) guard_->remove_on_interrupt(path(manifest_partial));
  // Written under its partial name first, so that a manifest under the staged name is complete by
  // the time it appears.
  write_whole(dir_fd_, manifest_partial, manifest_json(manifest), path(manifest_name));
  step(++steps_);
  // The turning point: killed before this rename, the run's files are leftovers that the next run
  // deletes; killed after it, the next run finishes the commit. The fsync below makes the rename
  // itself last.
  if (renameat(dir_fd_, manifest_partial, dir_fd_, staged_manifest) != 0) {
    output_error(path(staged_manifest) + ": cannot stage the run's manifest: " + error_text());
  }
  fsync(dir_fd_);
  try {
    place(plan);
  } catch (const Failure& f) {
    undo(plan);
    output_error(std::string(f.what()) + "; the previous outputs were put back");
  }
  // Set before the clean-up, since the new set is already in force: whatever happens from here,
  // the destructor must not treat the run as failed.
  committed_ = true;
  discard_moved_aside(plan);
  std::vector<std::string> written;
  for (const auto& name : reserved_) written.push_back(path(name));
  if (plan.write_manifest) written.push_back(path(manifest_name));
  return written;
}

// Looks at the disk before each move and skips what is already done, so it can be run again after
// a kill at any point. The manifest goes last, because its rename is what ends the commit.
void RunFolder::place(const Plan& plan) {
  const auto move = [&](const std::string& from, const std::string& to, const std::string& shown) {
    step(++steps_);
    if (renameat(dir_fd_, from.c_str(), dir_fd_, to.c_str()) != 0) {
      output_error(shown + ": cannot rename into place: " + error_text());
    }
  };
  for (const auto& name : plan.retired) {
    if (entry_at(dir_fd_, name) == Entry::regular) move(name, previous_name(name), path(name));
  }
  for (const auto& name : plan.files) {
    if (entry_at(dir_fd_, partial_name(name)) != Entry::regular) {
      // Renamed into place by an earlier attempt, or lost.
      if (entry_at(dir_fd_, name) == Entry::absent) {
        output_error(path(name) + ": the finished file is missing");
      }
      continue;
    }
    const Entry old = entry_at(dir_fd_, name);
    if (old == Entry::directory) {
      output_error(path(name) + ": a directory of that name is in the way");
    }
    // For b.csv the moves are b.csv to .b.csv.previous, then .b.csv.partial to b.csv. A kill
    // between them leaves no b.csv, and the next attempt makes just the second move. An old link
    // is itself moved aside, not its target.
    if (old != Entry::absent) move(name, previous_name(name), path(name));
    move(partial_name(name), name, path(name));
  }
  // The files' renames are made durable before the manifest that vouches for them.
  fsync(dir_fd_);
  step(++steps_);
  if (plan.write_manifest) {
    if (renameat(dir_fd_, staged_manifest, dir_fd_, manifest_name) != 0) {
      output_error(path(manifest_name) + ": cannot rename into place: " + error_text());
    }
  } else {
    // With a foreign run.json kept, removing the staged manifest ends the commit instead of the
    // rename; left behind, it would make the next run repeat the commit.
    unlinkat(dir_fd_, staged_manifest, 0);
  }
  fsync(dir_fd_);
}

// After the commit, what was moved aside goes.
void RunFolder::discard_moved_aside(const Plan& plan) {
  for (const auto* names : {&plan.retired, &plan.files}) {
    for (const auto& name : *names) {
      // Skips names that replaced nothing, so that only real deletions count as steps.
      if (entry_at(dir_fd_, previous_name(name)) == Entry::absent) continue;
      step(++steps_);
      unlinkat(dir_fd_, previous_name(name).c_str(), 0);
    }
  }
}

void RunFolder::undo(const Plan& plan) {
  // Marks the undo first: from here a later run puts the old set back too
  // instead of finishing this commit.
  if (entry_at(dir_fd_, staged_manifest) == Entry::regular) {
    step(++steps_);
    renameat(dir_fd_, staged_manifest, dir_fd_, undo_manifest);
    fsync(dir_fd_);
  }
  // A failed move is noted and the loop goes on, so that one stubborn file does not keep the
  // others from being put back.
  std::vector<std::string> stranded;
  const auto move_back = [&](const std::string& from, const std::string& to) {
    step(++steps_);
    if (renameat(dir_fd_, from.c_str(), dir_fd_, to.c_str()) != 0) stranded.push_back(path(from));
  };
  for (const auto& name : plan.files) {
    // While the undo mark exists no temporary file is removed, so a missing
    // one means that the file at the final name is the new one.
    if (entry_at(dir_fd_, partial_name(name)) == Entry::absent &&
        entry_at(dir_fd_, name) != Entry::absent) {
      // Frees the final name for the old file: b.csv goes back to .b.csv.partial, then
      // .b.csv.previous to b.csv. For a new file without a predecessor only the first move
      // happens.
      move_back(name, partial_name(name));
    }
    if (entry_at(dir_fd_, previous_name(name)) != Entry::absent) {
      move_back(previous_name(name), name);
    }
  }
  for (const auto& name : plan.retired) {
    if (entry_at(dir_fd_, previous_name(name)) != Entry::absent) {
      move_back(previous_name(name), name);
    }
  }
  if (!stranded.empty()) {
    std::string list;
    for (const auto& s : stranded) list += (list.empty() ? "" : ", ") + s;
    // Leaves before the undo mark is removed, so the next run that locks the folder goes through
    // the undo again.
    output_error("could not put the previous outputs back: " + list + " remain where they are");
  }
  fsync(dir_fd_);
  step(++steps_);
  // The mark must go before the temporary files. In the other order a kill in between would leave
  // the mark without them, and the next undo would take the restored old file for the new one and
  // move it away.
  unlinkat(dir_fd_, undo_manifest, 0);
  for (const auto& name : plan.files) unlinkat(dir_fd_, partial_name(name).c_str(), 0);
  fsync(dir_fd_);
}

}  // namespace zmap
