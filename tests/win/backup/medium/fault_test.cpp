// The pass on real files when things go wrong underneath it: saves in mid-copy, names that differ
// only in case, links, leftovers of killed copies, odd spellings of the backup folder.
#include <algorithm>
#include <ctime>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

#include "backup/medium/backup_area_win.h"
#include "backup/medium/file_system_win.h"
#include "backup/pass/backup_walk.h"
#include "backup/temp_tree.h"
#include "paths/paths.h"
#include "platform/win/handles_win.h"
#include "platform/win/text_win.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using namespace tv::testing;

constexpr int64_t kTime = 13'300'000'000 * kTicksPerSecond;

// Lets a test act on the source in the middle of its copy, as another program would.
class HookedFileSystem : public WinFileSystem {
 public:
  std::function<void(const std::string&)> onBlock;

 protected:
  void OnBlockRead(const std::string& source) override {
    if (onBlock) onBlock(source);
  }
};

using Failure = std::tuple<FailureKind, std::string>;
std::vector<Failure> Failures(const PassReport& report) {
  std::vector<Failure> out;
  for (const auto& f : report.failures) out.emplace_back(f.kind, f.path);
  return out;
}

win::UniqueHandle OpenForWriting(const std::string& path, DWORD share) {
  return win::UniqueHandle(CreateFileW(win::ExtendedPath(path).c_str(), GENERIC_WRITE, share,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
}

// A save that keeps the size: only the time tells it.
void Overwrite(HANDLE file, const std::string& text) {
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

class FaultTest : public SourceAndBackupTest {
 protected:
  FaultTest() : SourceAndBackupTest("BackupFolderLong") {}
  void Put(const std::string& relative, const std::string& text, int64_t ticks = kTime) {
    WriteText(source + "\\" + relative, text);
    SetModifiedTicks(source + "\\" + relative, ticks);
  }
  PassReport Pass(std::vector<std::string> folders = {}, std::string backUpPath = {}) {
    if (folders.empty()) folders = {source};
    if (backUpPath.empty()) backUpPath = backup;
    return BackupWalk(files, progress).RunTargets(WholeTrees(folders), backUpPath);
  }
  // The temporary copies left in a folder of the backup.
  std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& name : Names(folder))
      if (TemporaryFileWriter(name)) found.push_back(name);
    return found;
  }

  HookedFileSystem files;
  NullProgress progress;
};

TEST_F(FaultTest, ASecondSaveWithinTheSameSecondIsBackedUp) {
  Put("a.txt", "one", kTime + kTicksPerSecond / 10);
  EXPECT_EQ(Pass().filesCopied, 1);
  Put("a.txt", "two", kTime + kTicksPerSecond / 2);  // same size, same second
  EXPECT_EQ(Pass().filesCopied, 1);
  EXPECT_EQ(ReadText(CopyOf("a.txt")), "two");
  EXPECT_EQ(ModifiedTicks(CopyOf("a.txt")), kTime + kTicksPerSecond / 2);
  EXPECT_EQ(Pass().filesCopied, 0);  // and an equal copy is left alone
}

// A program that keeps the file open and saves into it while the pass reads it.
TEST_F(FaultTest, ASourceSavedDuringItsCopy) {
  struct Case {
    const char* name;
    int saves;  // how many reads of the source are followed by a save
    const char* copy;
    std::vector<Failure> failures;
  } cases[] = {
      {"saved once: the second try takes the new version", 1, "V1", {}},
      {"saved on every try: left for the next pass", 100, "old", {}},
  };
  cases[1].failures = {{FailureKind::SourceChanged, source + "\\doc.txt"}};
  for (const auto& c : cases) {
    DeleteFileW(win::ExtendedPath(CopyOf("doc.txt")).c_str());
    Put("doc.txt", "old", kTime);
    Pass();
    Put("doc.txt", "v1", kTime + kTicksPerSecond);
    win::UniqueHandle writer =
        OpenForWriting(source + "\\doc.txt", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer) << c.name;
    int saves = c.saves;
    files.onBlock = [&](const std::string&) {
      if (saves-- > 0) Overwrite(writer.get(), "V");
    };
    PassReport report = Pass();
    files.onBlock = nullptr;
    EXPECT_EQ(Failures(report), c.failures) << c.name;
    EXPECT_EQ(ReadText(CopyOf("doc.txt")), c.copy) << c.name;
    EXPECT_THAT(Temporaries(DestinationFolder(backup, source)), IsEmpty()) << c.name;
  }
}

// Opening the source for writing, deleting or renaming it while the pass reads it all succeed.
TEST_F(FaultTest, TheUsersProgramIsNeverBlockedByACopy) {
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> act;
  } cases[] = {
      {"open for writing, letting only readers in",
       [](const std::string& path) { return bool(OpenForWriting(path, FILE_SHARE_READ)); }},
      {"delete",
       [](const std::string& path) { return DeleteFileW(win::ExtendedPath(path).c_str()) != 0; }},
      {"rename away (a save through a temporary file)",
       [](const std::string& path) {
         return MoveFileExW(win::ExtendedPath(path).c_str(),
                            win::ExtendedPath(path + ".bak").c_str(), 0) != 0;
       }},
  };
  for (const auto& c : cases) {
    Put("doc.txt", "content", kTime);
    bool acted = false, succeeded = false;
    files.onBlock = [&](const std::string& path) {
      if (!acted) succeeded = c.act(path);
      acted = true;
    };
    PassReport report = Pass();
    files.onBlock = nullptr;
    EXPECT_TRUE(acted) << c.name;
    EXPECT_TRUE(succeeded) << c.name << ": error " << GetLastError();
    EXPECT_TRUE(report.Clean()) << c.name;
    // What was copied is the one version read.
    EXPECT_EQ(ReadText(CopyOf("doc.txt")), "content") << c.name;
    DeleteFileW(win::ExtendedPath(source + "\\doc.txt.bak").c_str());
    DeleteFileW(win::ExtendedPath(CopyOf("doc.txt")).c_str());
  }
}

TEST_F(FaultTest, NamesDifferingOnlyInCaseKeepOneCopyAndTellTheOther) {
  std::string unix = UnixPath(source);
  ASSERT_FALSE(unix.empty());
  ASSERT_TRUE(RunShell("printf upper > '" + unix + "/Report.txt' && printf lower > '" + unix +
                       "/report.txt'"));
  ASSERT_EQ(Names(source).size(), 2u);
  PassReport report = Pass();
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].kind, FailureKind::CaseClash);
  bool upperFirst = report.failures[0].path == source + "\\report.txt";
  EXPECT_TRUE(upperFirst || report.failures[0].path == source + "\\Report.txt");
  EXPECT_EQ(report.filesCopied, 1);
  EXPECT_EQ(Names(DestinationFolder(backup, source)).size(), 1u);
  EXPECT_EQ(ReadText(CopyOf("Report.txt")), upperFirst ? "upper" : "lower");
}

// Where no file can be renamed, a copy is written over its target in place, with a note beside
// it until the write is done. A note left by a writer that was killed makes the copy it names
// be made again, though the part written carries a time newer than its source.
TEST_F(FaultTest, ACopyCutShortWhileWrittenInPlaceIsMadeAgain) {
  Put("report.docx", "all of it");
  EXPECT_EQ(Pass().filesCopied, 1);
  std::string mirror = DestinationFolder(backup, source);
  WriteText(CopyOf("report.docx"), "all o");  // now: newer than the source
  const int64_t now = time(nullptr);
  std::string note = TemporaryFileName({ThisMachineNumber(), 0xFFFFFFF0, now}, 9);
  WriteText(mirror + "\\" + note, "Tessvale: a copy is written in place over\nreport.docx");
  PassReport report = Pass();
  EXPECT_TRUE(report.Clean());
  EXPECT_EQ(report.filesCopied, 1);
  EXPECT_EQ(ReadText(CopyOf("report.docx")), "all of it");
  EXPECT_EQ(ModifiedTicks(CopyOf("report.docx")), kTime);
  EXPECT_FALSE(Exists(mirror + "\\" + note));
  EXPECT_EQ(Pass().filesCopied, 0);
}

TEST_F(FaultTest, LeftoverTemporaryCopiesAreRemovedOnlyWhenNoLivePassCanOwnThem) {
  const uint32_t here = ThisMachineNumber(), there = here ^ 0x5a5a5a5a;
  const int64_t now = time(nullptr), old = now - kTemporaryCopyLifetime - 60;
  const uint32_t self = GetCurrentProcessId();
  // A source file that happens to have such a name is left out like the copies themselves; a
  // copy of it in the backup (made before that) stays while the source is there.
  std::string usersOwn = TemporaryFileName({here, 0xFFFFFFF0, old}, 2);
  Put(usersOwn, "mine");
  Put("a.txt", "a");
  EXPECT_EQ(Pass().leftOut, 1);
  std::string mirror = DestinationFolder(backup, source);
  EXPECT_FALSE(Exists(mirror + "\\" + usersOwn));
  WriteText(mirror + "\\" + usersOwn, "mine");
  struct Leftover {
    std::string name;
    bool hidden;  // media that keep no hidden attribute show leftovers like any file
    bool removed;
  } leftovers[] = {
      {TemporaryFileName({here, 0xFFFFFFF0, now}, 1), false, true},  // its process is gone
      {TemporaryFileName({here, self, now, ThisProcessTag()}, 0x7777), true, false},  // this one
      // A process killed and its id handed on to this one, in the same second.
      {TemporaryFileName({here, self, now, ThisProcessTag() % 0xffff + 1}, 0x7778), true, true},
      {TemporaryFileName({there, 0xFFFFFFF0, now}, 1), false, false},  // another computer's, fresh
      {TemporaryFileName({there, self, old}, 1), false, true},         // another's, long gone
      {"~tvfffffff0-1.tmp", true, true},    // the older form, hidden: its process is gone
      {"~tvfffffff0-2.tmp", false, false},  // the older form, visible: maybe a user's
      {"~tvnot-ours.tmp", true, false},
  };
  for (const auto& l : leftovers) {
    WriteText(mirror + "\\" + l.name, "partial");
    if (l.hidden)
      SetFileAttributesW(win::ExtendedPath(mirror + "\\" + l.name).c_str(), FILE_ATTRIBUTE_HIDDEN);
  }
  Put("a.txt", "b", kTime + 1);
  EXPECT_TRUE(Pass().Clean());
  std::vector<std::string> names = Names(mirror);
  for (const auto& l : leftovers)
    EXPECT_EQ(std::count(names.begin(), names.end(), l.name), l.removed ? 0 : 1) << l.name;
  EXPECT_EQ(ReadText(CopyOf(usersOwn)), "mine");
  // Finished copies show: none is left hidden.
  EXPECT_EQ(GetFileAttributesW(win::ExtendedPath(CopyOf("a.txt")).c_str()) & FILE_ATTRIBUTE_HIDDEN,
            0u);
}

TEST_F(FaultTest, TheBackupFolderIsRecognisedHoweverItIsSpelled) {
  // The backup folder lies inside the listed folder, reached also through a link.
  std::string root = tree.root();
  Put("a.txt", "a");
  ASSERT_TRUE(RunShell("ln -s '" + UnixPath(backup) + "' '" + UnixPath(root) + "/link'"));
  ASSERT_TRUE(Exists(root + "\\link\\."));
  wchar_t shortName[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(win::Widen(backup).c_str(), shortName, MAX_PATH), 0u);
  ASSERT_NE(win::Narrow(shortName), backup);
  std::string forward = backup;
  for (char& c : forward)
    if (c == '\\') c = '/';
  std::string upper = backup;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  const std::string spellings[] = {backup + "\\.", root + "\\x\\..\\BackupFolderLong",
                                   forward,        upper,
                                   backup + "\\",  win::Narrow(shortName),
                                   root + "\\link"};
  WinAreaProbes probes;
  BackupAreaCheck area(probes);  // one, as the watcher has: its remembered names must not mislead
  for (const auto& spelling : spellings) {
    EXPECT_TRUE(area.Contains(backup + "\\T\\x.txt", spelling)) << spelling;
    EXPECT_TRUE(area.Contains(root + "\\link\\T", spelling)) << spelling;
    EXPECT_FALSE(area.Contains(source + "\\a.txt", spelling)) << spelling;
    for (int pass = 0; pass < 2; ++pass) {
      PassReport report = Pass({root}, spelling);
      EXPECT_TRUE(report.Clean()) << spelling;
      EXPECT_EQ(report.folders, 2) << spelling;  // the root and src; never the backup
    }
    std::string mirror = DestinationFolder(backup, root);
    EXPECT_EQ(ReadText(mirror + "\\src\\a.txt"), "a") << spelling;
    EXPECT_THAT(Names(mirror), ElementsAre("src")) << spelling;
    EXPECT_THAT(Names(backup),
                ElementsAre(DestinationLevels(backup, root)[0].substr(backup.size() + 1)))
        << spelling;
  }
}

TEST_F(FaultTest, AWholeDriveAsBackupFolderIsOneRuleForThePassAndTheWatcher) {
  WinAreaProbes probes;
  BackupAreaCheck area(probes);
  EXPECT_FALSE(area.Contains(source, "C:\\"));
  EXPECT_FALSE(area.Contains("C:\\", "C:\\"));
  EXPECT_TRUE(area.Contains("C:\\C\\Docs", "C:\\"));
  EXPECT_TRUE(area.Contains("C:\\C\\Docs", "c:/."));
}

TEST_F(FaultTest, ALinkPlantedInsideTheBackupTreeIsNotWrittenThrough) {
  MakeFolders(source + "\\Sub");
  Put("Sub\\s.txt", "one");
  Put("top.txt", "top");
  Pass();
  std::string outside = tree.Path("outside");
  MakeFolders(outside);
  std::string planted = CopyOf("Sub");
  ASSERT_TRUE(RunShell("rm -r '" + UnixPath(planted) + "' && ln -s '" + UnixPath(outside) + "' '" +
                       UnixPath(planted) + "'"));
  Put("Sub\\s.txt", "two", kTime + 1);
  Put("top.txt", "top 2", kTime + 1);
  PassReport report = Pass();
  EXPECT_THAT(Failures(report), ElementsAre(Failure{FailureKind::LinkSkipped, planted}));
  EXPECT_THAT(Names(outside), IsEmpty());
  EXPECT_EQ(ReadText(CopyOf("top.txt")), "top 2");
}

TEST_F(FaultTest, LinkedFoldersInASourceAreFollowedAndLoopsEnd) {
  std::string photos = tree.Path("photos");
  MakeFolders(photos);
  MakeFolders(source + "\\Sub");
  WriteText(photos + "\\p.jpg", "picture");
  ASSERT_TRUE(RunShell("cd '" + UnixPath(source) + "' && ln -s '" + UnixPath(photos) +
                       "' Photos && ln -s .. Sub/up && ln -s '" + UnixPath(source) +
                       "' Sub/again && ln -s '" + UnixPath(source) + "' '" + UnixPath(photos) +
                       "/back'"));
  PassReport report = Pass();
  EXPECT_TRUE(report.Clean());
  EXPECT_EQ(report.folders, 3);  // src, Sub, Photos: each once
  EXPECT_EQ(ReadText(CopyOf("Photos\\p.jpg")), "picture");
}

TEST_F(FaultTest, AMissingBackupFolderIsToldOnce) {
  MakeFolders(source + "\\Sub");
  Put("a.txt", "a");
  Put("Sub\\b.txt", "b");
  std::string missing = tree.Path("unplugged\\bk");
  PassReport report = Pass({}, missing);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].kind, FailureKind::BackupFolderMissing);
  EXPECT_EQ(report.failures[0].path, missing);
  EXPECT_NE(report.failures[0].error, 0u);
  EXPECT_EQ(report.filesSeen, 2);
  EXPECT_FALSE(Exists(tree.Path("unplugged")));
}

TEST_F(FaultTest, ForwardSlashesInTheBackupFolderAndTheList) {
  Put("a.txt", "a");
  std::string slashed = source, backupSlashed = backup;
  for (auto* path : {&slashed, &backupSlashed})
    for (char& c : *path)
      if (c == '\\') c = '/';
  EXPECT_EQ(Pass({slashed}, backupSlashed).filesCopied, 1);
  EXPECT_EQ(ReadText(CopyOf("a.txt")), "a");
}

TEST_F(FaultTest, CopiesOnSeveralThreadsAtOnce) {
  std::string mirror = DestinationFolder(backup, source);
  MakeFolders(mirror);
  std::vector<std::string> texts;
  for (int i = 0; i < 8; ++i) {
    texts.push_back(std::string(300'000 + i * 1000, static_cast<char>('a' + i)));
    Put(std::string("f").append(std::to_string(i)), texts.back());
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int i = t; i < 8; i += 2)
        files.CopyFileAtomically(source + "\\f" + std::to_string(i),
                                 mirror + "\\f" + std::to_string(i), {});
    });
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < 8; ++i) {
    win::UniqueHandle copy(
        CreateFileW(win::ExtendedPath(mirror + "\\f" + std::to_string(i)).c_str(), GENERIC_READ,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string text(texts[i].size() + 1, '\0');
    DWORD read = 0;
    ReadFile(copy.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    text.resize(read);
    EXPECT_TRUE(text == texts[i]) << i;
  }
}

}  // namespace
}  // namespace tv
