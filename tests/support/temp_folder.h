// A fresh folder per test, with a name of its own (so that two checkouts, or
// two suites, never share one), removed at the test's end unless the test
// failed: then it stays for a person to look into, and its path is printed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace velkast::testing {

struct TempFolder {
  std::filesystem::path path;

  TempFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string stem = std::string("velkast-") + (test ? test->test_suite_name() : "test") + "-" +
                       (test ? test->name() : "folder") + "-";
    for (char& c : stem)
      if (c == '/' || c == '\\') c = '_';  // parameterised suites: "Modes/FaultTest"
    std::random_device random;
    do {  // like mkdtemp: a name that no one holds yet
      path = std::filesystem::temp_directory_path() / (stem + std::to_string(random() % 1000000000));
    } while (!std::filesystem::create_directory(path));
  }
  ~TempFolder() {
    if (::testing::Test::HasFailure()) {
      std::printf("[ kept     ] %s\n", path.string().c_str());
      return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Writes `content` byte for byte to `name` below the folder (folders made
  // as needed) and gives the file's path.
  std::string file(const std::string& name, std::string_view content = {}) const {
    const auto target = path / name;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << content;
    return target.string();
  }
  std::string folder(const std::string& name) const {
    std::filesystem::create_directories(path / name);
    return (path / name).string();
  }
  std::string str() const { return path.string(); }
};

inline std::string contentOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The file's lines, without their LF (a CR before it stays).
inline std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> result;
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

}  // namespace velkast::testing
