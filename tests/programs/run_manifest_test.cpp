// run.json: strings escaped so that any JSON reader gets them back, the same
// bytes for the same run, and a reader that tells our manifests from others.
#include <gtest/gtest.h>

#include "output/json.hpp"
#include "output/run_manifest.hpp"

namespace zmap {
namespace {

TEST(Json, QuotesEveryStringSoThatItReadsBack) {
  const struct {
    // A std::string rather than a C string, so that a text can hold a NUL. That case passes its
    // length, 7, because the plain constructor would stop after "nul".
    std::string text;
    std::string quoted;
  } cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"tab\tline\nret\rbs\bff\f", R"("tab\tline\nret\rbs\bff\f")"},
      {std::string("nul\0x\x1f\x7f", 7), R"("nul\u0000x\u001f\u007f")"},
      {"d\xc3\xa9j\xc3\xa0 \xe2\x82\xac \xf0\x9f\x98\x80",
       "\"d\xc3\xa9j\xc3\xa0 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Not UTF-8: a lone continuation byte, an overlong slash, a surrogate, a cut sequence.
      {"a\x80z \xc0\xaf \xed\xa0\x80 \xe2\x82",
       R"("a\ufffdz \ufffd\ufffd \ufffd\ufffd\ufffd \ufffd\ufffd")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_quote(c.text), c.quoted);
    const auto back = parse_json(c.quoted);
    ASSERT_TRUE(back.has_value()) << c.quoted;
    if (c.quoted.find("ufffd") == std::string::npos) {
      EXPECT_EQ(back->string, c.text);
    }
  }
}

TEST(Json, ReadsEscapesAndRefusesWhatIsNotJson) {
  const auto v =
      parse_json(R"( {"a": [1, -2.5e3, true, false, null], "b": "\u00e9\ud83d\ude00\/"} )");
  ASSERT_TRUE(v.has_value());
  const JsonValue* a = v->find("a");
  ASSERT_TRUE(a && a->items.size() == 5);
  EXPECT_EQ(a->items[1].number, -2500.0);
  EXPECT_EQ(v->find("b")->string, "\xc3\xa9\xf0\x9f\x98\x80/");
  // Each half of a surrogate pair is refused when alone, and so is a second value after a complete
  // one. The 65 brackets are balanced, so only their depth can be the reason to refuse them.
  const std::vector<std::string> malformed{
      "",         "{",           "[1,]",        "{\"a\" 1}",
      "01",       "1.",          "-",           "\"\\x\"",
      "\"a\nb\"", "\"\\ud800\"", "\"\\udc00\"", "nul",
      "1 2",      "{\"a\":1,}",  "NaN",         std::string(65, '[') + std::string(65, ']'),
      "\"\xff\""};
  for (const std::string& bad : malformed) {
    EXPECT_FALSE(parse_json(bad).has_value()) << bad;
  }
  // Together with the 65 above, this pins the nesting limit between 60 and 64 levels.
  EXPECT_TRUE(parse_json(std::string(60, '[') + std::string(60, ']')).has_value());
}

// Every value is fixed, the times included, so two calls must give the same bytes.
RunManifest sample_manifest() {
  RunManifest m;
  m.program_version = "1.0.0";
  // The three shapes a parameter can take: one value is written as a string, several as an array,
  // and a bare switch as true.
  m.parameters = {{"table", {"data/pop\"1\".csv"}, false},
                  {"ignore", {"id", "name"}, false},
                  {"ticks", {}, true}};
  // The optional must be filled before its value is set through the arrow. The fields left at
  // their defaults are checked below as "given" and null.
  m.bandwidth = BandwidthRecord{};
  m.bandwidth->value = 0.1;
  m.files = {"systemic.csv", "systemic.png"};
  // Keyed by status code: 0 comes out as "value", 1 as "outside_mask" and -4 as "failed_stage_4".
  m.status_counts = {{"systemic", {{0, 9000}, {1, 1000}, {-4, 2}}}};
  m.execution = {8,
                 4,
                 "2026-12-22T19:00:00Z",
                 "2026-12-22T19:00:05Z",
                 {{"map", {20, 14, 15, 15}}},
                 {{"reading", 0.5}, {"computing", 4.12345}}};
  return m;
}

TEST(RunManifest, HoldsEveryMemberInAFixedOrder) {
  const std::string text = manifest_json(sample_manifest());
  EXPECT_EQ(text, manifest_json(sample_manifest()));
  const auto v = parse_json(text);
  ASSERT_TRUE(v.has_value()) << text;
  std::vector<std::string> members;
  for (const auto& m : v->members) members.push_back(m.first);
  // Compares names and order at once, so a member added, dropped or moved in the writer fails
  // here.
  EXPECT_EQ(members,
            (std::vector<std::string>{"format_version", "program", "program_version", "parameters",
                                      "bandwidth", "neighbours", "coordinates", "files",
                                      "status_counts", "permutations", "execution"}));
  EXPECT_EQ(v->find("parameters")->find("table")->string, "data/pop\"1\".csv");
  EXPECT_EQ(v->find("parameters")->find("ignore")->items.size(), 2u);
  EXPECT_TRUE(v->find("parameters")->find("ticks")->boolean);
  // Exact equality: the number must be written with enough digits to read back as the same double.
  EXPECT_EQ(v->find("bandwidth")->find("value")->number, 0.1);
  EXPECT_EQ(v->find("bandwidth")->find("criterion")->string, "given");
  EXPECT_EQ(v->find("bandwidth")->find("leave_out")->type, JsonValue::Type::null);
  // What does not apply is written as null, not left out, so the member list stays the same for
  // every run.
  EXPECT_EQ(v->find("neighbours")->type, JsonValue::Type::null);
  EXPECT_EQ(v->find("permutations")->type, JsonValue::Type::null);
  EXPECT_EQ(v->find("coordinates")->find("method")->string, "planar");
  EXPECT_EQ(v->find("coordinates")->find("crs")->type, JsonValue::Type::null);
  const JsonValue* counts = v->find("status_counts")->find("systemic");
  ASSERT_TRUE(counts);
  // Three codes were recorded, yet all ten names are written, the rest with a count of 0.
  EXPECT_EQ(counts->members.size(), 10u);
  EXPECT_EQ(counts->find("value")->number, 9000);
  EXPECT_EQ(counts->find("outside_mask")->number, 1000);
  EXPECT_EQ(counts->find("failed_stage_4")->number, 2);
  EXPECT_EQ(counts->find("unsupported")->number, 0);
  EXPECT_EQ(v->find("execution")->find("threads")->number, 8);
  const JsonValue* map_units = v->find("execution")->find("units")->find("map");
  ASSERT_TRUE(map_units);
  EXPECT_EQ(map_units->items.size(), 4u);
  EXPECT_EQ(map_units->items[1].number, 14);
  // Stage times to the millisecond, in the order recorded.
  const JsonValue* seconds = v->find("execution")->find("seconds");
  ASSERT_TRUE(seconds);
  ASSERT_EQ(seconds->members.size(), 2u);
  EXPECT_EQ(seconds->members[0].first, "reading");
  // Recorded as 4.12345, so the last two digits are dropped.
  EXPECT_EQ(seconds->find("computing")->number, 4.123);

  // The next run learns from this list which files it may replace or remove, so it must survive
  // the round trip.
  const PreviousRun back = read_previous_run(text);
  EXPECT_TRUE(back.ours);
  EXPECT_EQ(back.files, sample_manifest().files);
}

// The adaptive kernel replaces `bandwidth` by `neighbours`, which says whose
// surfaces they are; a test fills `permutations`, its seed exact at any size.
TEST(RunManifest, RecordsAChosenAdaptiveKernelAndAPermutationTest) {
  RunManifest m = sample_manifest();
  // Cleared so that only one of the two records is set.
  m.bandwidth.reset();
  m.neighbours = BandwidthRecord{12.0, "cv", std::string("site"), std::nullopt};
  PermutationRecord p;
  p.m = 999;
  p.seed = 18446744073709551615ull;
  p.strata = "region";
  p.generator = "splitmix64-fisher-yates-v1";
  p.global_p = 0.001;
  m.permutations = p;
  const std::string text = manifest_json(m);
  // Searched in the text because a parsed double would round this seed, 2^64 - 1, up to 2^64. The
  // comma shows that no digit follows.
  EXPECT_NE(text.find("\"seed\": 18446744073709551615,"), std::string::npos) << text;
  const auto v = parse_json(text);
  ASSERT_TRUE(v.has_value()) << text;
  EXPECT_EQ(v->find("bandwidth")->type, JsonValue::Type::null);
  const JsonValue* k = v->find("neighbours");
  ASSERT_TRUE(k && k->type == JsonValue::Type::object);
  EXPECT_EQ(k->find("value")->number, 12.0);
  EXPECT_EQ(k->find("criterion")->string, "cv");
  EXPECT_EQ(k->find("leave_out")->string, "site");
  EXPECT_NE(k->find("surfaces")->string.find("not the core's 22 entry points"), std::string::npos);
  const JsonValue* t = v->find("permutations");
  ASSERT_TRUE(t && t->type == JsonValue::Type::object);
  EXPECT_EQ(t->find("m")->number, 999);
  EXPECT_EQ(t->find("strata")->string, "region");
  EXPECT_EQ(t->find("generator")->string, "splitmix64-fisher-yates-v1");
  EXPECT_EQ(t->find("global_p")->number, 0.001);
}

}  // namespace
}  // namespace zmap
