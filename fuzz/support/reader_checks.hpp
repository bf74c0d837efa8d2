// What every reader's fuzz target asserts beyond "no sanitizer report": a
// refused file is an input error whose message starts with the file's name,
// and an accepted one gives samples the library can take without a second
// look (sizes that agree, allele codes inside their locus, finite
// coordinates), so that nothing is misread silently.
#ifndef ZONARIS_FUZZ_SUPPORT_READER_CHECKS_HPP
#define ZONARIS_FUZZ_SUPPORT_READER_CHECKS_HPP

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "errors.hpp"
#include "input/coordinates.hpp"
#include "input/genotype_coder.hpp"
#include "input/samples.hpp"
#include "support/checks.hpp"

namespace zonaris::fuzz {

// `names`: the files the reader was given, any of which may be at fault.
inline void expect_named_input_error(const zmap::Failure& f,
                                     std::initializer_list<std::string> names) {
  expect(f.code() == zmap::ExitCode::input, "a reader failed with a code other than input");
  const std::string message = f.what();
  bool named = false;
  for (const std::string& name : names) named = named || message.rfind(name, 0) == 0;
  expect(named, "an input error does not start with the file");
}

inline void expect_consistent(const zmap::Samples& s) {
  const auto n = static_cast<std::size_t>(s.n_ind);
  expect(s.n_ind > 0, "samples without individuals");
  expect(s.coords.size() == 2 * n, "coordinates of the wrong size");
  for (const double c : s.coords) expect(std::isfinite(c), "a coordinate that is not finite");
  const std::size_t values = n * static_cast<std::size_t>(s.n_col);
  if (s.kind == ZNA_CODOMINANT) {
    const std::size_t coded =
        s.genotypes.words.empty() ? s.genotypes.bytes.size() : s.genotypes.words.size();
    expect(s.n_col > 0 && s.data.empty() && coded == values, "genotypes of the wrong size");
  } else {
    expect(s.n_col > 0 && s.data.size() == values, "data of the wrong size");
  }
  if (s.kind != ZNA_CODOMINANT) {
    expect(s.variable_names.size() == static_cast<std::size_t>(s.n_col), "one name per column");
    for (const double v : s.data) {
      if (s.kind == ZNA_DOMINANT) {
        expect(v == 0.0 || v == 1.0 || v == zmap::missing_observation,
               "a dominant score out of place");
      } else {
        expect(std::isfinite(v), "a quantitative value that is not finite");
      }
    }
    return;
  }
  expect(s.loci.size() * 2 == static_cast<std::size_t>(s.n_col) &&
             s.n_alleles.size() == s.loci.size() && s.variable_names.size() == s.loci.size(),
         "codominant columns, loci and allele counts disagree");
  int next = 1;
  for (std::size_t l = 0; l < s.loci.size(); ++l) {
    const int count = s.n_alleles[l];
    expect(count >= 1 && static_cast<std::size_t>(count) == s.loci[l].labels.size(),
           "a locus's allele count differs from its labels");
    expect(s.loci[l].first_code == next, "allele codes do not run on from locus to locus");
    std::vector<bool> carried(static_cast<std::size_t>(count), false);
    for (std::size_t e = 2 * n * l; e < 2 * n * (l + 1); ++e) {
      const std::uint32_t number =
          s.genotypes.words.empty() ? s.genotypes.bytes[e] : s.genotypes.words[e];
      if (number == 0) continue;
      expect(number <= static_cast<std::uint32_t>(count), "an allele number outside its locus");
      carried[number - 1] = true;
    }
    for (const bool b : carried) expect(b, "a coded allele that no individual carries");
    next += count;
  }
  // The library takes the compact codes as they are (at coordinates it
  // cannot refuse, which are not what is checked here).
  const std::vector<double> origin(2 * n, 0.0);
  zna_samples library;
  zna_samples_defaults(&library);
  library.kind = ZNA_CODOMINANT;
  library.n_ind = s.n_ind;
  library.n_col = s.n_col;
  library.coords = origin.data();
  library.genotypes = s.genotypes.view(s.n_ind, s.n_alleles);
  zna_error error;
  expect(zna_check_samples(&library, nullptr, &error) == ZNA_OK,
         "the library refuses the genotypes a reader wrote");
}

// Places every individual of a genotype file (at k, -k) and codes its
// sites, checking what each reader hands on before the coder sees it.
class PlaceEveryone final : public zmap::GenotypeSink {
 public:
  explicit PlaceEveryone(std::string name) : name_(std::move(name)) {}

  void individuals(const std::vector<std::string>& ids) override {
    expect(!ids.empty(), "a reader handed on no individual");
    coordinates_.path = "placed.csv";
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (coordinates_.row_of.emplace(ids[k], coordinates_.ids.size()).second) {
        coordinates_.ids.push_back(ids[k]);
        coordinates_.x.push_back(static_cast<double>(k));
        coordinates_.y.push_back(-static_cast<double>(k));
      }
    }
    n_ = ids.size();
    coder_ = std::make_unique<zmap::GenotypeCoder>(coordinates_, zmap::SiteFilter{}, name_);
    coder_->individuals(ids);
  }

  void site(const zmap::SiteCalls& site) override {
    expect(coder_ != nullptr, "a site before the individuals");
    expect(site.alleles.size() == 2 * n_, "a site with the wrong number of calls");
    for (const int a : site.alleles) {
      expect(a >= -1 && a < static_cast<int>(site.labels.size()), "an allele index out of range");
    }
    coder_->site(site);
  }

  // Codes what was read; an input error when nothing is left.
  zmap::Samples finish() {
    expect(coder_ != nullptr, "a reader returned without handing on its individuals");
    zmap::Samples s = coder_->finish().samples;
    expect_consistent(s);
    return s;
  }

 private:
  std::string name_;
  zmap::Coordinates coordinates_;
  std::size_t n_ = 0;
  std::unique_ptr<zmap::GenotypeCoder> coder_;
};

// Runs `read(sink)` on a genotype reader's input named `names` (the first
// names the sink's source), then codes what it handed on: the samples, or
// none after an input error.
template <class Read>
std::optional<zmap::Samples> check_genotype_reader(std::initializer_list<std::string> names,
                                                   Read read) {
  PlaceEveryone sink(*names.begin());
  try {
    read(sink);
    return sink.finish();
  } catch (const zmap::Failure& f) {
    expect_named_input_error(f, names);
  }
  return std::nullopt;
}

}  // namespace zonaris::fuzz

#endif
