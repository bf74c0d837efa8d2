// Loads zonaris.so the way hosts do, by file name, and resolves every entry
// point by its plain name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

TEST(Module, EveryEntryPointResolvesByItsPlainName) {
  // RTLD_NOW makes an unresolved symbol fail here, at load, where dlerror() can name it, and not
  // at some later call.
  void* module = dlopen(ZONARIS_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  std::ifstream names(ZONARIS_ENTRY_POINTS);
  int count = 0;
  for (std::string name; std::getline(names, name);) {
    EXPECT_NE(dlsym(module, name.c_str()), nullptr) << name;
    ++count;
  }
  // The count also catches an unreadable list: getline would then fail at once and leave 0.
  EXPECT_EQ(count, 22);

  using Direction = double (*)(double, double);
  using Product =
      double* (*)(const double*, const int*, const int*, const double*, const int*, const int*);
  const auto angle = reinterpret_cast<Direction>(dlsym(module, "direction"));
  const auto product = reinterpret_cast<Product>(dlsym(module, "produit"));
  ASSERT_TRUE(angle && product);
  EXPECT_EQ(angle(0.0, 1.0), 3.1415926);
  const double a[] = {1, 3, 2, 4};
  const int two = 2;
  double* square = product(a, &two, &two, a, &two, &two);
  ASSERT_NE(square, nullptr);
  // Read by columns, a has rows (1, 2) and (3, 4), so the last element is 3*2 + 4*4 = 22.
  EXPECT_EQ(square[3], 22.0);
  std::free(square);  // results come from malloc
  EXPECT_EQ(dlclose(module), 0);
}

TEST(Module, FileIsNamedAfterTheModule) {
  const std::string path = ZONARIS_MODULE_PATH;
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
  // compared.
  EXPECT_EQ(path.substr(path.find_last_of('/') + 1), "zonaris.so");
}

}  // namespace
