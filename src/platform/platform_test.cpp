#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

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

TEST(Platform, ExclusiveFileIsEmptiedAndAdmitsReaders) {
  TempFolder folder;
  const std::string path = folder.file("Profiler.Trc", "an older and longer run's trace\r\n");
  const Result<FileHandle> created = createExclusiveFile(path);
  ASSERT_TRUE(created) << created.failure().Reason;
  FileHandle file = *created;
  EXPECT_EQ(contentOf(path), "") << "emptied before the first line";
  ASSERT_TRUE(writeFile(file, "line\r\n"));
  EXPECT_EQ(contentOf(path), "line\r\n") << "a reader sees each line once it is written";
  ASSERT_TRUE(writeFile(file, "next\r\n"));
  EXPECT_TRUE(closeFile(file));
  EXPECT_EQ(contentOf(path), "line\r\nnext\r\n");
}

TEST(Platform, SecondWriterFailsAndLeavesTheFileWhole) {
  TempFolder folder;
  const std::string path = (folder.path / "Profiler.Trc").string();
  const Result<FileHandle> first = createExclusiveFile(path);
  ASSERT_TRUE(first) << first.failure().Reason;
  ASSERT_TRUE(writeFile(*first, "first run\r\n"));
  const Result<FileHandle> second = createExclusiveFile(path);
  ASSERT_FALSE(second);
  EXPECT_NE(second.failure().Reason.find("Profiler.Trc"), std::string::npos) << second.failure().Reason;
  EXPECT_EQ(contentOf(path), "first run\r\n");
  closeFile(*first);
  const Result<FileHandle> again = createExclusiveFile(path);
  ASSERT_TRUE(again) << "free again once the first run closed it";
  closeFile(*again);
}

TEST(Platform, ExclusiveFileInAMissingFolderFails) {
  TempFolder folder;
  const Result<FileHandle> missing = createExclusiveFile((folder.path / "no" / "Profiler.Trc").string());
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.failure().Reason.empty());
  EXPECT_FALSE(writeFile(kNoFile, "x")) << "a write to no file fails, and says so";
}

TEST(Platform, PendingFileTakesThePathsPlaceWhole) {
  TempFolder folder;
  const std::string path = folder.file("velkast_P.prom", "the last run's\n");
  const Result<FileHandle> pending = createPendingFile(path);
  ASSERT_TRUE(pending) << pending.failure().Reason;
  ASSERT_FALSE(createPendingFile(path)) << "one pending file a process";
  ASSERT_TRUE(writeFile(*pending, "this run's\n"));
  EXPECT_EQ(contentOf(path), "the last run's\n") << "untouched until published";
  ASSERT_TRUE(publishPendingFile(true));
  EXPECT_EQ(contentOf(path), "this run's\n");
  // One not written whole is dropped, and the path keeps what it had.
  const Result<FileHandle> spoilt = createPendingFile(path);
  ASSERT_TRUE(spoilt) << spoilt.failure().Reason;
  ASSERT_TRUE(writeFile(*spoilt, "half"));
  EXPECT_FALSE(publishPendingFile(false));
  EXPECT_EQ(contentOf(path), "this run's\n");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder.path)) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"velkast_P.prom"}) << "no pending file left behind";
  EXPECT_TRUE(publishPendingFile(true)) << "nothing pending: nothing to do";
  EXPECT_FALSE(createPendingFile((folder.path / "no" / "velkast_P.prom").string())) << "a missing folder";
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

TEST(Platform, HostClockIsADateAndTimeAndUtcDiffersByTheZoneAlone) {
  for (const bool utc : {false, true}) {
    const CalendarTime now = hostClock(utc);
    EXPECT_GE(now.Year, 2020);
    EXPECT_GE(now.Month, 1);
    EXPECT_LE(now.Month, 12);
    EXPECT_GE(now.Day, 1);
    EXPECT_LE(now.Day, 31);
    EXPECT_LT(now.Hour, 24);
    EXPECT_LT(now.Minute, 60);
    EXPECT_LT(now.Second, 61);
  }
  // Local and UTC minutes differ by a zone's offset, whole quarter hours.
  const CalendarTime local = hostClock(false), utc = hostClock(true);
  if (local.Second == utc.Second) {
    EXPECT_EQ((local.Minute - utc.Minute + 60) % 15, 0);
  }
}

TEST(Platform, MissingLibraryNamesTheFileAndTheReason) {
  TempFolder folder;
  const Result<LibraryHandle> library = loadLibrary(folder.str(), "velkast-no-such-library.so");
  ASSERT_FALSE(library);
  EXPECT_NE(library.failure().Reason.find("velkast-no-such-library.so"), std::string::npos) << library.failure().Reason;
}

TEST(Platform, GuardedCallSurvivesAFault) {
  volatile int reached = 0;
  EXPECT_TRUE(runGuarded([](void* context) { *static_cast<volatile int*>(context) = 1; }, (void*)&reached, "first"));
  EXPECT_EQ(reached, 1);
  EXPECT_FALSE(runGuarded(
      [](void* context) {
        volatile uintptr_t unmapped = 8;  // not null, so that no checker takes the store for a null one
        volatile int* nowhere = reinterpret_cast<volatile int*>(static_cast<uintptr_t>(unmapped));
        *static_cast<volatile int*>(context) = 2;
        *nowhere = 3;
        *static_cast<volatile int*>(context) = 4;
      },
      (void*)&reached, "second"));
  EXPECT_EQ(reached, 2);
  // The guard is gone afterwards and a second guarded call works again.
  EXPECT_TRUE(runGuarded([](void*) {}, nullptr, "third"));
}

}  // namespace
}  // namespace velkast::platform
