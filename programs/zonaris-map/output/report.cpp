/*
 * Builds the HTML page of a run as one string and writes it through the run folder. The entry
 * point takes the names reserved so far, reads the PNG files among them back from their temporary
 * names and hands both to the page builder, which joins sections made by small functions that
 * return finished HTML. Data flows one way, from the manifest and the optional results to text,
 * and the sections share no state. A section without data is left out or says so in a sentence.
 * Free text such as names and notes is escaped where it enters the markup. The write has to come
 * after the last picture is closed and before the folder is committed.
 */
#include "output/report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "numbers.hpp"
#include "output/monte_carlo_record.hpp"
#include "output/p_values.hpp"
#include "output/writer_calls.hpp"

namespace zmap {

namespace {

// Apostrophes pass unchanged, so in an attribute the result may stand only between double quotes,
// as it does throughout this page. Text is escaped once, on entering the markup: a second pass
// would show the reader entity codes instead of characters.
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Padded and without line breaks, as a data URI takes it. Three bytes give four digits: "Man"
// becomes "TWFu", "Ma" becomes "TWE=" and "M" becomes "TQ==".
std::string base64(std::string_view bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 digits.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep a byte above 127 from being sign-extended where char is signed; that would
    // overwrite the bits of its neighbours and push the first index past the end of the digits.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += digits[v >> 18];
    out += digits[v >> 12 & 63];
    out += digits[v >> 6 & 63];
    out += digits[v & 63];
  }
  // One or two bytes are left. The absent ones count as zero bits, and '=' replaces each digit
  // that would hold none of the input.
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
    out += digits[v >> 18];
    out += digits[v >> 12 & 63];
    out += two ? digits[v >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

// A table of two columns from {label, value} rows, both escaped here.
std::string table(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string out = "<table>\n";
  for (const auto& [label, value] : rows) {
    out += "<tr><th>" + escaped(label) + "</th><td>" + escaped(value) + "</td></tr>\n";
  }
  return out + "</table>\n";
}

// Joins the values with one space; of a flag only its presence is shown.
std::string given_value(const GivenParameter& p) {
  if (p.flag) return "(set)";
  std::string text;
  for (const std::string& v : p.values) text += (text.empty() ? "" : " ") + v;
  return text;
}

std::string settings(const RunManifest& m) {
  std::vector<std::pair<std::string, std::string>> rows;
  rows.emplace_back("program", "zonaris-map " + m.program_version);
  for (const GivenParameter& p : m.parameters) {
    // How the run was carried out, not what it computed: the page stays the
    // same for any thread count, tile size or folder.
    if (p.name == "threads" || p.name == "tile" || p.name == "out" || p.name == "quiet") continue;
    rows.emplace_back(p.name == "table" ? "input" : "--" + p.name, given_value(p));
  }
  return "<h2>Settings</h2>\n" + table(rows);
}

std::string coordinates(const CoordinatesRecord& c) {
  std::vector<std::pair<std::string, std::string>> rows{{"method", c.method}};
  if (c.crs) rows.emplace_back("CRS", *c.crs);
  if (c.slope_unit) rows.emplace_back("slopes per", *c.slope_unit);
  return "<h2>Coordinates</h2>\n" + table(rows);
}

std::string kernel(const RunManifest& m) {
  // The bandwidth takes precedence when both records are set, and the label below repeats the same
  // test, so label and value come from one record. With neither set the whole section goes,
  // heading included.
  const BandwidthRecord* k = m.bandwidth ? &*m.bandwidth : m.neighbours ? &*m.neighbours : nullptr;
  if (k == nullptr) return {};
  std::vector<std::pair<std::string, std::string>> rows{
      {m.bandwidth ? "bandwidth" : "nearest sites", format_number(k->value)},
      {"chosen by", k->criterion}};
  if (k->leave_out) rows.emplace_back("left out", *k->leave_out);
  std::string out = "<h2>Kernel</h2>\n" + table(rows);
  if (k->warning) out += "<p class=\"warning\">" + escaped(*k->warning) + "</p>\n";
  return out;
}

// What the test found, with the error that comes from drawing m
// permutations rather than all of them.
std::string significance(const PermutationRecord& t, const std::vector<Surface>& surfaces) {
  // The floor is 1/(m+1), for example 0.001 with m = 999. A global p there is limited by the
  // number of permutations, which the row then tells the reader.
  const bool at_floor = at_permutation_floor(t.global_p, t.m);
  std::vector<std::pair<std::string, std::string>> rows{
      {"permutations", std::to_string(t.m)},
      {"seed", std::to_string(t.seed)},
      {"null", t.null == "concordance"
                   ? "concordance: each of " + std::to_string(t.blocks) +
                         " blocks of loci keeps its own spatial pattern, moved on its own" +
                         (t.block_bp > 0 ? " (loci less than " + std::to_string(t.block_bp) +
                                               " bp after their block's first in one block)"
                                         : std::string())
                   : "free: individuals permuted over the locations"},
      {"strata", t.strata           ? *t.strata
                 : t.null == "free" ? "none (free permutation)"
                                    : "none"},
      {"generator", t.generator},
      {"tested cells", std::to_string(t.tested_cells)},
      {"largest studentised statistic", format_number(t.observed_maximum)},
      {"global p", global_p_relation(t.global_p, t.m) +
                       (at_floor ? " (the smallest p that " + std::to_string(t.m) +
                                       " permutations can give, 1/(m+1))"
                                 : "")}};
  const std::string a = format_number(t.alpha);
  for (const Surface& s : surfaces) {
    // An empty p_fwer marks a surface without test results, so it gets no row.
    if (s.p_fwer.empty()) continue;
    rows.emplace_back(s.name + ": cells with q < " + a, std::to_string(cells_below(s.q, t.alpha)));
  }
  if (t.monte_carlo) {
    const MonteCarloRecord& mc = *t.monte_carlo;
    rows.emplace_back(
        "cells with p_fwer < " + a,
        std::to_string(mc.significant) + " of " + std::to_string(mc.tested) + " " + share_text(mc));
    rows.emplace_back("Monte Carlo standard error of a p_fwer at " + a, rounded(mc.se_at_alpha));
    rows.emplace_back("cells whose p_fwer lies within two standard errors of " + a,
                      std::to_string(mc.near_alpha));
  }
  return "<h2>Permutation test</h2>\n" + table(rows) +
         "<p>A cell whose p_fwer lies within two Monte Carlo standard errors of alpha may fall on "
         "either side of it with another seed; more permutations narrow the band (999 or more "
         "for a published map).</p>\n";
}

// The boundary objects, the largest first, as S_boundaries.csv has them.
std::string objects(const Boundaries& b, double alpha) {
  const std::string a = format_number(alpha);
  std::string out = "<h2>Boundary objects</h2>\n<p>Groups of touching cells with z &ge; " +
                    format_number(b.cluster_z) +
                    ", each p from the largest object of every "
                    "permutation.</p>\n<table>\n<tr><th>object</th><th>cells</th><th>p_fwer &lt; " +
                    a + "</th><th>q &lt; " + a +
                    "</th><th>area</th><th>crest line</th><th>largest z</th><th>p</th></tr>\n";
  for (std::size_t k = 0; k < b.objects.size(); ++k) {
    const zna_boundary_object& o = b.objects[k];
    // Looked up by the object's index, so ridge_length must be as long as objects. NaN stands for
    // a crest line that was not traced and is shown in words.
    const double length = b.ridge_length[k];
    out += "<tr><td>" + std::to_string(o.id) + "</td><td>" + std::to_string(o.cells) + "</td><td>" +
           std::to_string(o.cells_fwer) + "</td><td>" + std::to_string(o.cells_q) + "</td><td>" +
           rounded(o.area) + "</td><td>" +
           (std::isnan(length) ? std::string("not traced") : rounded(length)) + "</td><td>" +
           rounded(o.max_z) + "</td><td>" + escaped(global_p_relation(o.p, b.permutations)) +
           "</td></tr>\n";
  }
  return out + "</table>\n";
}

std::string statuses(const RunManifest& m) {
  if (m.status_counts.empty()) return {};
  std::string out = "<h2>Cells by status</h2>\n<table>\n<tr><th>surface</th>";
  // The columns are the union of the codes of all surfaces, sorted, so that every row has the same
  // columns. With one surface holding codes 0 and 2 and another only 0, both rows get two cells
  // and the second shows 0 under code 2.
  std::vector<int> codes;
  for (const StatusCounts& s : m.status_counts) {
    for (const auto& [code, n] : s.cells) {
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
  }
  std::sort(codes.begin(), codes.end());
  for (const int code : codes) out += "<th>" + escaped(status_key(code)) + "</th>";
  out += "</tr>\n";
  for (const StatusCounts& s : m.status_counts) {
    out += "<tr><td>" + escaped(s.surface) + "</td>";
    for (const int code : codes) {
      const auto found = s.cells.find(code);
      out += "<td>" + std::to_string(found == s.cells.end() ? 0 : found->second) + "</td>";
    }
    out += "</tr>\n";
  }
  return out + "</table>\n";
}

std::string notes(const std::vector<ToldNote>& told) {
  if (told.empty()) return "<h2>Notes</h2>\n<p>The run gave no note or warning.</p>\n";
  std::string out = "<h2>Notes</h2>\n<ul>\n";
  for (const ToldNote& n : told) {
    // Both branches close the opening tag themselves, so a change to one must keep its closing
    // bracket.
    out += std::string("<li") + (n.warning ? " class=\"warning\"><b>warning:</b> " : ">") +
           escaped(n.text) + "</li>\n";
  }
  return out + "</ul>\n";
}

// Goes into the page unescaped. The page's content policy admits inline style but no outside
// source, so a font or style sheet fetched from elsewhere would not load.
constexpr const char* style =
    "body{font-family:sans-serif;max-width:960px;margin:2em auto;padding:0 1em;color:#222}"
    "h1{font-size:1.5em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #ddd}"
    "table{border-collapse:collapse;margin:.5em 0}th,td{padding:.2em .8em;text-align:left;"
    "border-bottom:1px solid #eee;vertical-align:top}th{font-weight:600}"
    "figure{margin:1em 0}img{max-width:100%;height:auto;border:1px solid #eee}"
    "figcaption{font-size:.9em;color:#555}.warning{color:#a33}";

}  // namespace

// The manifest must not be null, since it is dereferenced at once; surfaces and boundaries may be
// null and then drop their sections. The result depends on the arguments and the constants here,
// and nothing is written.
std::string report_html(const ReportContents& c,
                        const std::vector<std::pair<std::string, std::string>>& images,
                        const std::vector<std::string>& files) {
  const RunManifest& m = *c.manifest;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing from the network, no script: the page stands alone.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "img-src data:; style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      escaped(c.title) + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>" +
      escaped(c.title) + "</h1>\n";
  out += "<h2>Maps and charts</h2>\n";
  if (images.empty()) out += "<p>The run drew no PNG picture (see --picture).</p>\n";
  for (const auto& [name, bytes] : images) {
    std::string record;
    // Matches by file name; if a name occurred twice the last record would win, and an image
    // without a record gets no attribute. The JSON is full of double quotes, so without escaping
    // the first one would end the attribute.
    for (const auto& [file, drawn] : c.pictures) {
      if (file == name)
        record = " data-record=\"" + escaped(writer_calls().picture_record_json(drawn)) + "\"";
    }
    out += "<figure" + record + "><img alt=\"" + escaped(name) + "\" src=\"data:image/png;base64," +
           base64(bytes) + "\"><figcaption>" + escaped(name) + "</figcaption></figure>\n";
  }
  out += settings(m) + coordinates(m.coordinates) + kernel(m);
  if (m.permutations && c.surfaces != nullptr) out += significance(*m.permutations, *c.surfaces);
  if (m.permutations && c.boundaries != nullptr)
    out += objects(*c.boundaries, m.permutations->alpha);
  out += statuses(m) + notes(c.notes);
  out += "<h2>Files</h2>\n<ul>\n";
  for (const std::string& f : files) out += "<li>" + escaped(f) + "</li>\n";
  // The manifest is added by name because it is not a reserved output: RunFolder::commit writes it
  // itself, after this page is finished.
  return out + "<li>" + manifest_name + "</li>\n</ul>\n</body>\n</html>\n";
}

// Outputs reserved after this call are missing from the page's list, and a picture still open
// would be read back without its buffered bytes.
void write_report(RunFolder& folder, const ReportContents& contents) {
  std::vector<std::pair<std::string, std::string>> images;
  std::vector<std::string> files = folder.reserved();
  for (const std::string& name : files) {
    // The length test comes first because size() - 4 would wrap round for a shorter name and make
    // compare throw.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
      images.emplace_back(name, folder.written(name));
    }
  }
  // The page lists itself, and open() reserves the name only further down, so it is added to this
  // copy by hand.
  files.push_back(report_name);
  const std::string page = report_html(contents, images, files);
  std::FILE* f = folder.open(report_name);
  // The count returned is not looked at here: a failed write sets the stream's error flag, which
  // folder.close checks and reports.
  std::fwrite(page.data(), 1, page.size(), f);
  folder.close(f, report_name);
}

}  // namespace zmap
