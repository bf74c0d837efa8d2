// The --out folder's commit: exactly one run's outputs after it, the previous
// set back after a failure, and a consistent folder after the process is
// killed or interrupted at any step (a child process is stopped at each step
// in turn, and the next run's repair is checked).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "errors.hpp"
#include "output/interrupts.hpp"
#include "output/run_folder.hpp"
#include "scratch_folder.hpp"

namespace zmap {
namespace {

using Listing = std::map<std::string, std::string>;  // name -> content ("->target" for links)

class Scene {
 public:
  Scene() : scratch_("zonaris-run-folder"), dir_(scratch_.path("out")) {}

  const std::string& dir() const { return dir_; }
  const std::string& root() const { return scratch_.root(); }

  void put(const std::string& name, const std::string& content) const {
    mkdir(dir_.c_str(), 0777);
    std::ofstream(dir_ + "/" + name) << content;
  }

  // The folder, run.json reduced to its list of files (its times vary).
  Listing listing() const {
    Listing out;
    DIR* d = opendir(dir_.c_str());
    if (!d) return out;
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string full = dir_ + "/" + name;
      char target[512];
      const ssize_t n = readlink(full.c_str(), target, sizeof target);
      if (n >= 0) {
        out[name] = "->" + std::string(target, static_cast<std::size_t>(n));
        continue;
      }
      std::stringstream text;
      text << std::ifstream(full).rdbuf();
      out[name] = name == "run.json" ? files_of(text.str()) : text.str();
    }
    closedir(d);
    return out;
  }

 private:
  static std::string files_of(const std::string& manifest) {
    const PreviousRun run = read_previous_run(manifest);
    std::string list = run.ours ? "files:" : "foreign:" + manifest;
    for (const auto& f : run.files) list += " " + f;
    return list;
  }
  ScratchFolder scratch_;
  std::string dir_;
};

void write_run(RunFolder& folder, const Listing& files) {
  for (const auto& [name, content] : files) {
    std::FILE* f = folder.open(name);
    std::fputs(content.c_str(), f);
    folder.close(f, name);
  }
}

void quiet(const std::string&) {}

// One complete run into the scene's folder.
void commit_run(const Scene& scene, const Listing& files,
                std::vector<std::string>* notes = nullptr) {
  RunFolder folder(scene.dir(), nullptr, [&](const std::string& n) {
    if (notes) notes->push_back(n);
  });
  folder.create();
  write_run(folder, files);
  folder.commit(RunManifest{});
}

// What the folder must hold after a run of `files` committed over `extra`.
Listing expected(const Listing& files, const Listing& extra = {}) {
  Listing out = extra;
  std::string list = "files:";
  for (const auto& [name, content] : files) {
    out[name] = content;
    list += " " + name;
  }
  out["run.json"] = list;
  return out;
}

const Listing old_run{{"a.csv", "old a"}, {"b.png", "old b"}, {"c.asc", "old c"}};
const Listing new_run{{"a.csv", "new a"}, {"d.svg", "new d"}};

TEST(RunFolder, LeavesExactlyTheLatestRunBesideForeignFiles) {
  Scene scene;
  commit_run(scene, old_run);
  scene.put("notes.txt", "mine");
  scene.put("keep.csv", "not listed, so not ours");
  commit_run(scene, new_run);
  EXPECT_EQ(scene.listing(),
            expected(new_run, {{"notes.txt", "mine"}, {"keep.csv", "not listed, so not ours"}}));
}

TEST(RunFolder, NeverFollowsOrRemovesALinkThatTookAListedName) {
  Scene scene;
  commit_run(scene, old_run);
  std::ofstream(scene.root() + "/precious.csv") << "elsewhere";
  unlink((scene.dir() + "/b.png").c_str());
  symlink("../precious.csv", (scene.dir() + "/b.png").c_str());
  std::vector<std::string> notes;
  commit_run(scene, new_run, &notes);
  EXPECT_EQ(scene.listing(), expected(new_run, {{"b.png", "->../precious.csv"}}));
  std::stringstream kept;
  kept << std::ifstream(scene.root() + "/precious.csv").rdbuf();
  EXPECT_EQ(kept.str(), "elsewhere");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("no longer a regular file"), std::string::npos) << notes[0];
}

TEST(RunFolder, KeepsAListedFileThatThisRunReads) {
  Scene scene;
  commit_run(scene, old_run);
  std::vector<std::string> notes;
  RunFolder folder(scene.dir(), nullptr, [&](const std::string& n) { notes.push_back(n); });
  folder.protect_input(scene.dir() + "/c.asc");  // say, the previous grid read as a mask
  folder.create();
  write_run(folder, new_run);
  folder.commit(RunManifest{});
  EXPECT_EQ(scene.listing(), expected(new_run, {{"c.asc", "old c"}}));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("is an input of this one"), std::string::npos) << notes[0];
}

TEST(RunFolder, LeavesAForeignOrUnreadableManifestAloneWithANote) {
  const struct {
    const char* what;
    std::string manifest;
  } cases[] = {
      {"not JSON", "{\"files\": [\"a.csv\""},
      {"another program", R"({"program": "other", "format_version": 1, "files": ["a.csv"]})"},
      {"a newer format", R"({"program": "zonaris-map", "format_version": 2, "files": ["a.csv"]})"},
      {"files not names", R"({"program": "zonaris-map", "format_version": 1, "files": [1]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.put("b.png", "old b");
    scene.put("run.json", c.manifest);
    std::vector<std::string> notes;
    commit_run(scene, new_run, &notes);
    Listing want = new_run;
    want["b.png"] = "old b";
    want["run.json"] = "foreign:" + c.manifest;
    EXPECT_EQ(scene.listing(), want);
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes[0].find("is left alone"), std::string::npos) << notes[0];
  }
}

TEST(RunFolder, RefusesASecondRunIntoALockedFolder) {
  Scene scene;
  RunFolder first(scene.dir(), nullptr, quiet);
  first.create();
  RunFolder second(scene.dir(), nullptr, quiet);
  try {
    second.create();
    FAIL() << "no error";
  } catch (const Failure& f) {
    EXPECT_NE(std::string(f.what()).find("another zonaris-map run"), std::string::npos) << f.what();
  }
}

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int in_child(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      body();
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// A commit over old_run whose hook sees every step; returns the number of
// steps of an undisturbed commit.
int count_steps() {
  Scene scene;
  commit_run(scene, old_run);
  RunFolder folder(scene.dir(), nullptr, quiet);
  int steps = 0;
  folder.set_step_hook([&](int s) { steps = s; });
  folder.create();
  write_run(folder, new_run);
  folder.commit(RunManifest{});
  return steps;
}

// Steps 1 and 2 of a commit of new_run flush its two files, step 3 writes
// the manifest and step 4 stages it: once step 4 is done the run is kept.
constexpr int staged_after_step = 4;

TEST(RunFolder, AKilledCommitIsRepairedByTheNextRun) {
  const int steps = count_steps();
  ASSERT_GT(steps, staged_after_step);
  for (int kill_at = 1; kill_at <= steps; ++kill_at) {
    SCOPED_TRACE("killed before step " + std::to_string(kill_at));
    Scene scene;
    commit_run(scene, old_run);
    const int status = in_child([&] {
      RunFolder folder(scene.dir(), nullptr, quiet);
      folder.set_step_hook([&](int s) {
        if (s == kill_at) raise(SIGKILL);
      });
      folder.create();
      write_run(folder, new_run);
      folder.commit(RunManifest{});
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    RunFolder next(scene.dir(), nullptr, quiet);
    next.repair_if_present();
    EXPECT_EQ(scene.listing(),
              kill_at <= staged_after_step ? expected(old_run) : expected(new_run));
  }
}

TEST(RunFolder, AFailedCommitPutsTheOldSetBackEvenWhenKilledWhileDoingSo) {
  const int steps = count_steps();
  for (int fail_at = staged_after_step + 1; fail_at <= steps; ++fail_at) {
    // 0: the undo runs to its end; k: the process is killed before its k-th step.
    for (int kill_at = 0; kill_at <= 8; ++kill_at) {
      SCOPED_TRACE("failed at step " + std::to_string(fail_at) + ", killed " +
                   std::to_string(kill_at) + " steps later");
      Scene scene;
      commit_run(scene, old_run);
      const int status = in_child([&] {
        RunFolder folder(scene.dir(), nullptr, quiet);
        folder.set_step_hook([&](int s) {
          if (s == fail_at) output_error("disk full");
          if (kill_at > 0 && s == fail_at + kill_at) raise(SIGKILL);
        });
        folder.create();
        write_run(folder, new_run);
        try {
          folder.commit(RunManifest{});
        } catch (const Failure& f) {
          const bool put_back =
              std::string(f.what()).find("the previous outputs were put back") != std::string::npos;
          _exit(put_back ? 4 : 5);
        }
      });
      // Past the commit point only the clean-up is left, which undoes nothing.
      const bool after_commit = WIFEXITED(status) && WEXITSTATUS(status) == 5;
      const bool undone = WIFEXITED(status) && WEXITSTATUS(status) == 4;
      ASSERT_TRUE(after_commit || undone || WIFSIGNALED(status)) << status;
      RunFolder next(scene.dir(), nullptr, quiet);
      next.repair_if_present();
      const Listing now = scene.listing();
      if (after_commit) {
        EXPECT_EQ(now, expected(new_run));
      } else if (undone) {
        EXPECT_EQ(now, expected(old_run));
      } else {
        // Killed before the undo was marked, the next run finishes the commit.
        EXPECT_TRUE(now == expected(old_run) || now == expected(new_run))
            << ::testing::PrintToString(now);
      }
    }
  }
}

TEST(RunFolder, AnInterruptWaitsForTheCommitAndOtherwiseRemovesTheTemporaryFiles) {
  const struct {
    const char* what;
    bool during_commit;
  } cases[] = {{"before the commit", false}, {"during the commit", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    commit_run(scene, old_run);
    const int status = in_child([&] {
      InterruptGuard guard;
      RunFolder folder(scene.dir(), &guard, quiet);
      folder.set_step_hook([&](int s) {
        if (s == staged_after_step + 1) kill(getpid(), SIGINT);
      });
      folder.create();
      write_run(folder, new_run);
      if (!c.during_commit) {
        kill(getpid(), SIGINT);
        for (;;) pause();
      }
      folder.commit(RunManifest{});
      for (;;) pause();  // the held interrupt ends the process when the commit is done
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(scene.listing(), c.during_commit ? expected(new_run) : expected(old_run));
  }
}

// What no run of ours wrote stays, even when a file comes after the check
// before the commit: a file of the user's unless --overwrite, an input always.
TEST(RunFolder, NeverReplacesWhatIsNotOurs) {
  const struct {
    const char* what;
    bool overwrite;
    bool input;
    bool replaced;
  } cases[] = {
      {"a file of the user's", false, false, false},
      {"a file of the user's, with --overwrite", true, false, true},
      {"an input, with --overwrite", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.put("a.csv", "mine");
    RunFolder folder(scene.dir(), nullptr, quiet);
    folder.allow_overwrite(c.overwrite);
    if (c.input) folder.protect_input(scene.dir() + "/a.csv");
    write_run(folder, new_run);
    if (c.replaced) {
      folder.commit(RunManifest{});
      EXPECT_EQ(scene.listing(), expected(new_run));
      continue;
    }
    try {
      folder.commit(RunManifest{});
      ADD_FAILURE() << "the commit replaced a.csv";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), ExitCode::output);
      EXPECT_NE(std::string(f.what()).find(scene.dir() + "/a.csv: "), std::string::npos)
          << f.what();
    }
  }
}

TEST(RunFolder, ChecksNamesAndSpaceBeforeAnyFileIsWritten) {
  Scene scene;
  commit_run(scene, old_run);
  const auto refusal = [&](const std::vector<std::string>& names, unsigned long long bytes) {
    RunFolder folder(scene.dir(), nullptr, quiet);
    try {
      folder.check_names(names, bytes);
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), ExitCode::output);
      return std::string(f.what());
    }
    return std::string();
  };
  EXPECT_EQ(refusal({"a.csv", "b.png", "new.svg"}, 0), "");  // listed or free
  scene.put("mine.svg", "mine");
  EXPECT_NE(refusal({"a.csv", "mine.svg"}, 0).find("mine.svg: a file of that name"),
            std::string::npos);
  // The moved-aside form of a name is its longest: 255 bytes in all is too long.
  EXPECT_EQ(refusal({std::string(245 - 4, 'n') + ".csv"}, 0), "");
  EXPECT_NE(refusal({std::string(246 - 4, 'n') + ".csv"}, 0).find("the file name is too long"),
            std::string::npos);
  EXPECT_NE(refusal({"a.csv"}, 1ULL << 62).find("are free on its file system"), std::string::npos);
  EXPECT_EQ(scene.listing(), expected(old_run, {{"mine.svg", "mine"}}));
  // After the check, a name it did not see is a mistake of the program's.
  RunFolder folder(scene.dir(), nullptr, quiet);
  folder.check_names({"a.csv"}, 0);
  EXPECT_THROW(folder.reserve("other.csv"), std::logic_error);
}

TEST(RunFolder, WritesOnlyPlainNamesOfItsOwnKinds) {
  for (const char* name : {"systemic.csv", "a_magnitude.asc", "map.png", "map.svg", "map.pdf"}) {
    EXPECT_TRUE(is_output_name(name)) << name;
  }
  for (const char* name :
       {"", ".csv", ".hidden.csv", "../up.csv", "sub/a.csv", "notes.txt", "run.json", "csv"}) {
    EXPECT_FALSE(is_output_name(name)) << name;
  }
}

}  // namespace
}  // namespace zmap
