#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>

#include "support/temp_folder.h"

namespace velkast::platform {
namespace {

namespace fs = std::filesystem;

using velkast::testing::contentOf;
using velkast::testing::TempFolder;

TEST(Platform, RegularFileAndFolderTests) {
  TempFolder folder;
  const std::string file = folder.file("a.txt", "x");
  EXPECT_TRUE(isRegularFile(file));
  EXPECT_FALSE(isDirectory(file));
  EXPECT_TRUE(isDirectory(folder.str()));
  EXPECT_FALSE(isRegularFile(folder.str()));
  EXPECT_FALSE(isRegularFile((folder.path / "missing").string()));
  EXPECT_FALSE(isDirectory((folder.path / "missing").string()));
}

TEST(Platform, ReadTextLinesFromFile) {
  TempFolder folder;
  EXPECT_EQ(readTextLines(folder.file("p.txt", "one\r\ntwo\nthree")),
            (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(readTextLines((folder.path / "missing").string()), std::nullopt);
}

TEST(Platform, SharedReadFileReplacesAndAdmitsReaders) {
  TempFolder folder;
  const std::string path = folder.file("Profiler.Trc", "an older and longer run's trace\r\n");
  std::string error;
  auto buffer = createSharedReadFile(path, error);
  ASSERT_NE(buffer, nullptr) << error;
  ASSERT_TRUE(writeOver(buffer.get(), "line\r\n"));
  EXPECT_EQ(contentOf(path), "line\r\n") << "nothing of the old content is left; a reader sees what was written";
  ASSERT_TRUE(writeOver(buffer.get(), "next\r\n"));
  buffer.reset();
  EXPECT_EQ(contentOf(path), "line\r\nnext\r\n");

  buffer = createSharedReadFile(path, error);
  ASSERT_NE(buffer, nullptr) << error;
  ASSERT_TRUE(writeOver(buffer.get(), ""));
  buffer.reset();
  EXPECT_EQ(contentOf(path), "") << "a file with nothing written over it ends empty";
}

TEST(Platform, SecondWriterFailsAndLeavesTheFileWhole) {
  TempFolder folder;
  const std::string path = (folder.path / "Profiler.Trc").string();
  std::string error;
  auto first = createSharedReadFile(path, error);
  ASSERT_NE(first, nullptr) << error;
  ASSERT_TRUE(writeOver(first.get(), "first run\r\n"));
  EXPECT_EQ(createSharedReadFile(path, error), nullptr);
  EXPECT_NE(error.find("Profiler.Trc"), std::string::npos) << error;
  EXPECT_EQ(contentOf(path), "first run\r\n");
  first.reset();
  EXPECT_NE(createSharedReadFile(path, error), nullptr) << "free again once the first run closed it";
}

TEST(Platform, SharedReadFileInMissingFolderFails) {
  TempFolder folder;
  std::string error;
  EXPECT_EQ(createSharedReadFile((folder.path / "no" / "Profiler.Trc").string(), error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST(Platform, CurrentAndExecutableDirectory) {
  TempFolder folder;
  const fs::path before = fs::current_path();
  fs::current_path(folder.path);
  EXPECT_EQ(fs::path(currentDirectory()), fs::canonical(folder.path));
  fs::current_path(before);
  const std::string exe = executableDirectory();
  EXPECT_TRUE(isDirectory(exe)) << exe;
  EXPECT_NE(exe.back(), pathSeparator());
}

TEST(Platform, TimeOfDayIsInRange) {
  const TimeOfDay now = localTimeOfDay();
  EXPECT_GE(now.Hour, 0);
  EXPECT_LT(now.Hour, 24);
  EXPECT_GE(now.Minute, 0);
  EXPECT_LT(now.Minute, 60);
  EXPECT_GE(now.Second, 0);
  EXPECT_LT(now.Second, 61);
}

TEST(Platform, MissingLibraryNamesTheFileAndTheReason) {
  TempFolder folder;
  std::string error;
  EXPECT_EQ(loadLibrary(folder.str(), "velkast-no-such-library.so", error), nullptr);
  EXPECT_NE(error.find("velkast-no-such-library.so"), std::string::npos) << error;
}

TEST(Platform, GuardedCallSurvivesAFault) {
  volatile int reached = 0;
  EXPECT_TRUE(runGuarded([](void* context) { *static_cast<volatile int*>(context) = 1; }, (void*)&reached));
  EXPECT_EQ(reached, 1);
  EXPECT_FALSE(runGuarded(
      [](void* context) {
        volatile uintptr_t unmapped = 8;  // not null, so that no checker takes the store for a null one
        volatile int* nowhere = reinterpret_cast<volatile int*>(static_cast<uintptr_t>(unmapped));
        *static_cast<volatile int*>(context) = 2;
        *nowhere = 3;
        *static_cast<volatile int*>(context) = 4;
      },
      (void*)&reached));
  EXPECT_EQ(reached, 2);
  // The guard is gone afterwards and a second guarded call works again.
  EXPECT_TRUE(runGuarded([](void*) {}, nullptr));
}

}  // namespace
}  // namespace velkast::platform
