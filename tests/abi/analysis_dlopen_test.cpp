// Loads zonaris_analysis.so by file name, as hosts do, and resolves every
// zna_ entry point; the core's generic names (inverse, direction) stay hidden.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(AnalysisModule, EveryEntryPointResolvesAndNoCoreNameLeaks) {
  void* module = dlopen(ZONARIS_ANALYSIS_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  std::ifstream names(ZONARIS_ANALYSIS_ENTRY_POINTS);
  int count = 0;
  for (std::string name; std::getline(names, name);) {
    EXPECT_NE(dlsym(module, name.c_str()), nullptr) << name;
    ++count;
  }
  EXPECT_GT(count, 0);
  for (const char* hidden : {"inverse", "direction", "wombling_quantit", "produit"}) {
    EXPECT_EQ(dlsym(module, hidden), nullptr) << hidden;
  }
  using Version = const char* (*)();
  const auto version = reinterpret_cast<Version>(dlsym(module, "zna_version"));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), ZONARIS_VERSION_EXPECTED);
  EXPECT_EQ(dlclose(module), 0);
}

}  // namespace
