#pragma once
// A throwaway folder under the Windows temp folder, and small file helpers on long Unicode paths.
#include <windows.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "backup/file_system.h"
#include "backup/progress_sink.h"
#include "paths/paths.h"

namespace tv::testing {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  const std::string& root() const { return root_; }
  std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }

 private:
  std::string root_;
};

void MakeFolders(const std::string& path);  // with every missing parent
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);  // "<missing>" when it cannot be read
bool Exists(const std::string& path);
int64_t ModifiedSeconds(const std::string& path);
void SetModifiedSeconds(const std::string& path, int64_t seconds);
// The same in 100 ns ticks, the system's own precision.
int64_t ModifiedTicks(const std::string& path);
void SetModifiedTicks(const std::string& path, int64_t ticks);
void AddAttributes(const std::string& path, DWORD attributes);
// Names in a folder, "." and ".." left out.
std::vector<std::string> Names(const std::string& folder);

// What Wine's Linux side sees, for the things Windows calls cannot make there: names that differ
// only in case, symbolic links. The path of a file as Linux names it, and a shell command run to
// its end (false when it could not be run or failed).
std::string UnixPath(const std::string& path);
bool RunShell(const std::string& command);

// A source folder and an empty backup folder in a throwaway tree.
class SourceAndBackupTest : public ::testing::Test {
 protected:
  explicit SourceAndBackupTest(const char* backupName = "bk") : backupName_(backupName) {}
  void SetUp() override {
    source = tree.Path("src");
    backup = tree.Path(backupName_);
    MakeFolders(source);
    MakeFolders(backup);
  }
  // Where a pass keeps the copy of a file under source.
  std::string CopyOf(const std::string& relative) const {
    return DestinationFolder(backup, source) + "\\" + relative;
  }

  TempTree tree;
  std::string source, backup;

 private:
  const char* backupName_;
};

// A pass with no window to show it.
class NullProgress : public ProgressSink {
 public:
  void SetLabel(std::string_view) override {}
  void HandlePendingEvents() override {}
};

}  // namespace tv::testing
