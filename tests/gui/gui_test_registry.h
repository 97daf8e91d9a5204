#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace markwise::guitest {

// Qt Test runs one test object at a time; every test class of the GUI tests
// registers here and the shared main runs them all, or the one named first
// on the command line.
struct RegisteredTest {
  const char* name;
  std::function<std::unique_ptr<QObject>()> make;
};

inline std::vector<RegisteredTest>& Registry() {
  static std::vector<RegisteredTest> tests;
  return tests;
}

template <typename Test>
bool Register(const char* name) {
  Registry().push_back({name, [] { return std::make_unique<Test>(); }});
  return true;
}

}  // namespace markwise::guitest

#define MARKWISE_GUI_TEST(Class)                         \
  [[maybe_unused]] static const bool registered##Class = \
      ::markwise::guitest::Register<Class>(#Class)
