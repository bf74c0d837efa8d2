// report.html: one self-contained page that gathers a run, for a reader who
// would rather look than open files: the settings, the maps and charts the
// run drew (embedded, so the page needs no network and no other file), the
// kernel, the test with its Monte Carlo error, the cells per status, the
// notes and warnings of the run and the files it wrote. Its bytes depend on
// the inputs alone, never on threads, ranks or the time of the run.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.hpp"
#include "analysis/boundary_objects.hpp"
#include "notes.hpp"
#include "output/picture.hpp"
#include "output/run_folder.hpp"
#include "output/run_manifest.hpp"

namespace zmap {

constexpr const char* report_name = "report.html";

struct ReportContents {
  std::string title;                      // what was mapped, as the pictures' titles say
  const RunManifest* manifest = nullptr;  // everything but `files` and `execution`
  const std::vector<Surface>* surfaces = nullptr;
  const Boundaries* boundaries = nullptr;  // the test's boundary objects
  std::vector<ToldNote> notes;
  // What each PNG map shows, by file name; the page carries it beside the
  // image (data-record), for a reader's tools and the tests.
  std::vector<std::pair<std::string, PictureRecord>> pictures;
};

// The page, with the PNG pictures among `images` ({file name, bytes})
// embedded in the order given.
std::string report_html(const ReportContents& contents,
                        const std::vector<std::pair<std::string, std::string>>& images,
                        const std::vector<std::string>& files);

// Writes report.html into `folder`, embedding every PNG reserved so far.
void write_report(RunFolder& folder, const ReportContents& contents);

}  // namespace zmap
