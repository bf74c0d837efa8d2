// zonaris-simulate: writes a simulated codominant sample that zonaris-map
// --kind codominant --crs none reads, and a JSON file of its parameters and
// its truth (the line of the barrier or contact, if any).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "stepping_stone.hpp"

namespace sim = zonaris::simulation;

namespace {

// An option that, when given, overrides one field of the preset's
// parameters; the preset is known only once the command line is parsed.
class Overrides {
 public:
  explicit Overrides(CLI::App& app) : app_(app) {}

  // Binds the flag to the matching field of given_ and queues a step that copies it into p later.
  // Parsing therefore never touches the parameters main uses, and the copy can wait for the
  // preset.
  template <typename T>
  void add(const std::string& flag, T sim::Parameters::*field, const std::string& help) {
    CLI::Option* option = app_.add_option(flag, given_.*field, help);
    // The step captures this, and CLI11 keeps a reference into given_, so the object must stay at
    // one address from the first add() until apply() has run.
    apply_.push_back([option, field, this](sim::Parameters& p) {
      // Tests whether the flag was typed, not its value: with strong-drift, leaving out
      // --deme-size keeps the preset's 40, while any typed number replaces it, even one equal to
      // the default in given_.
      if (option->count() > 0) p.*field = given_.*field;
    });
  }
  // A member pointer reaches one level only, so a field of the nested line needs its own path
  // through p.line.
  template <typename T>
  void add_line(const std::string& flag, T sim::Line::*field, const std::string& help) {
    CLI::Option* option = app_.add_option(flag, given_.line.*field, help);
    apply_.push_back([option, field, this](sim::Parameters& p) {
      if (option->count() > 0) p.line.*field = given_.line.*field;
    });
  }
  void apply(sim::Parameters& p) const {
    for (const auto& f : apply_) f(p);
  }

 private:
  CLI::App& app_;
  // Scratch target of the parser. A field here counts only if its option was given; otherwise it
  // holds a default that must not overwrite the preset.
  sim::Parameters given_;
  std::vector<std::function<void(sim::Parameters&)>> apply_;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "zonaris-simulate: a seeded stepping-stone, smooth-field or unstructured codominant sample"};
  std::string preset_name = "weak-drift", csv_path, truth_path, landscape;
  app.add_option("--preset", preset_name, "strong-drift, weak-drift, contact, smooth or none")
      ->capture_default_str();
  app.add_option("--out", csv_path, "the sample's CSV (id, x, y, L1, ...)")->required();
  app.add_option("--truth", truth_path, "the JSON of the parameters and the contact line");
  // IsMember restricts the text to three names, so the conditional below can take its last branch
  // to mean stepping-stone.
  auto* landscape_option =
      app.add_option("--landscape", landscape, "stepping-stone, smooth or none")
          ->check(CLI::IsMember({"stepping-stone", "smooth", "none"}));
  Overrides o(app);
  o.add("--seed", &sim::Parameters::seed, "the seed (default 1)");
  o.add("--demes-x", &sim::Parameters::demes_x, "demes along x (16)");
  o.add("--demes-y", &sim::Parameters::demes_y, "demes along y (16)");
  o.add("--deme-side", &sim::Parameters::deme_side, "a deme's side in map units (10)");
  o.add("--deme-size", &sim::Parameters::deme_size, "N, diploids per deme");
  o.add("--migration", &sim::Parameters::migration,
        "m, the share of copies from the neighbours (0.2)");
  o.add("--generations", &sim::Parameters::generations, "G, generations of drift");
  o.add("--loci", &sim::Parameters::loci, "loci (30)");
  o.add("--alleles", &sim::Parameters::alleles, "alleles per locus (6)");
  o.add_line("--line-a", &sim::Line::a, "the line a x + b y = c of the barrier and contact: a (1)");
  o.add_line("--line-b", &sim::Line::b, "b (0)");
  o.add_line("--line-c", &sim::Line::c, "c (80)");
  o.add("--barrier", &sim::Parameters::barrier_factor,
        "the factor on migration across the line (1: none)");
  o.add("--contact", &sim::Parameters::contact,
        "the far side starts shifted to other frequencies (0 or 1)");
  o.add("--contact-offset", &sim::Parameters::contact_offset,
        "how far of the way it is shifted (0.7)");
  o.add("--waves", &sim::Parameters::waves, "smooth: cosine waves per locus and allele (20)");
  o.add("--wavelength", &sim::Parameters::wavelength,
        "smooth: their mean wavelength in map units (80)");
  o.add("--field-sd", &sim::Parameters::field_sd, "smooth: the sd of the log-frequency fields (1)");
  o.add("--individuals", &sim::Parameters::individuals, "n, the individuals sampled (400)");
  // On a parse error or --help this macro returns from main with CLI11's own exit code, so nothing
  // after it runs.
  CLI11_PARSE(app, argc, argv);

  try {
    // Preset first, then typed flags, then check(), so that the ranges are judged on the merged
    // parameters.
    sim::Parameters p = sim::preset(preset_name);
    if (landscape_option->count() > 0)
      p.landscape = landscape == "smooth" ? sim::Landscape::smooth
                    : landscape == "none" ? sim::Landscape::none
                                          : sim::Landscape::stepping_stone;
    o.apply(p);
    sim::check(p);
    const sim::Sample s = sim::simulate(p);
    // Opened after simulate() has returned, so rejected parameters leave an existing file
    // untouched. Binary mode keeps plain newline line ends on Windows too.
    std::ofstream csv(csv_path, std::ios::binary);
    sim::write_csv(csv, p, s);
    // A failed open leaves the stream failed and the writes do nothing, so this one test covers
    // opening, writing and flushing.
    if (!csv.flush()) throw std::runtime_error("cannot write --out " + csv_path);
    if (!truth_path.empty()) {
      std::ofstream truth(truth_path, std::ios::binary);
      sim::write_truth(truth, p, preset_name);
      if (!truth.flush()) throw std::runtime_error("cannot write --truth " + truth_path);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zonaris-simulate: %s\n", e.what());
    return 2;
  }
  return 0;
}
