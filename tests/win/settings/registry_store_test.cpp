#include <windows.h>

#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "platform/win/text_win.h"
#include "settings/registry_store_win.h"

namespace tv {
namespace {

class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Marrowick"); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Marrowick"); }
  RegistryStore store;
};

TEST_F(RegistryStoreTest, SettingsRoundTripThroughTheRegistryLayout) {
  SettingsRecord saved;
  saved.appPath = "C:\\Tools\\";
  saved.backUpPath = "D:\\Копии";
  saved.backUpType = BackupMode::Immediately;
  saved.backUpFreq = 15;
  saved.folderList = {"C:\\Docs", "C:\\日本語 & more"};
  SaveStartUpSettings(store, saved);
  SaveFolderList(store, saved);

  // The values sit where other tools (and earlier versions) look for them, as REG_SZ.
  wchar_t data[64] = {};
  DWORD size = sizeof(data), type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Marrowick\\Tessvale\\Folders", L"Folder2",
                         RRF_RT_ANY, &type, data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(win::Narrow(data), "C:\\日本語 & more");

  SettingsRecord loaded;
  LoadStartUpSettings(store, loaded);
  LoadFolderList(store, loaded);
  EXPECT_EQ(loaded.backUpPath, saved.backUpPath);
  EXPECT_EQ(loaded.backUpType, BackupMode::Immediately);
  EXPECT_EQ(loaded.backUpFreq, 15);
  EXPECT_EQ(loaded.folderList, saved.folderList);
  EXPECT_EQ(store.Read(kStartUpSection, "AppPath"), "C:\\Tools\\");
}

TEST_F(RegistryStoreTest, SavingAShorterListLeavesNoStaleKeys) {
  SettingsRecord record;
  record.folderList = {"A", "B", "C"};
  SaveFolderList(store, record);
  record.folderList = {"B"};
  SaveFolderList(store, record);
  EXPECT_EQ(store.Read(kFoldersSection, "Folder1"), "B");
  EXPECT_EQ(store.Read(kFoldersSection, "Folder2"), std::nullopt);
  record.folderList.clear();
  SaveFolderList(store, record);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Marrowick\\Tessvale\\Folders", 0, KEY_READ,
                          &key),
            ERROR_SUCCESS);
  EXPECT_TRUE(store.DeleteSection(kFoldersSection));  // a missing section is no error
}

TEST_F(RegistryStoreTest, AFolderKeySpelledInOtherCaseIsRewrittenNotLost) {
  // Value names are not case-sensitive: a hand-edited "folder1" is the same value as "Folder1".
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Marrowick\\Tessvale\\Folders", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const wchar_t old[] = L"C:\\Old";
  RegSetValueExW(key, L"folder1", 0, REG_SZ, reinterpret_cast<const BYTE*>(old), sizeof(old));
  RegCloseKey(key);
  SettingsRecord record;
  record.folderList = {"C:\\New"};
  SaveFolderList(store, record);
  EXPECT_EQ(store.Read(kFoldersSection, "Folder1"), "C:\\New");
}

// What a hand-edited or foreign value reads as: text types as stored (no expansion, cut at the
// first NUL, also without a closing NUL), any other type as absent.
TEST_F(RegistryStoreTest, ValuesReadByTheirType) {
  struct Case {
    const char* name;
    DWORD type;
    std::wstring data;  // written without its closing NUL
    std::optional<std::string> read;
  } cases[] = {
      {"text", REG_SZ, std::wstring(L"C:\\Docs\0", 8), "C:\\Docs"},
      {"text without a closing NUL", REG_SZ, L"C:\\Docs", "C:\\Docs"},
      {"text with a NUL inside", REG_SZ, std::wstring(L"C:\\A\0B\0", 7), "C:\\A"},
      {"empty text", REG_SZ, L"", ""},
      {"expandable text, unexpanded", REG_EXPAND_SZ, std::wstring(L"%TEMP%\\x\0", 10), "%TEMP%\\x"},
      {"long text", REG_SZ, std::wstring(3000, L'x'), std::string(3000, 'x')},
      {"number", REG_DWORD, std::wstring(L"\x0003\x0000", 2), std::nullopt},
      {"several texts", REG_MULTI_SZ, std::wstring(L"a\0b\0\0", 5), std::nullopt},
      {"binary", REG_BINARY, L"\x0102", std::nullopt},
  };
  for (const auto& c : cases) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Marrowick\\Tessvale\\StartUp", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"BackUpPath", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                   static_cast<DWORD>(c.data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    EXPECT_EQ(store.Read(kStartUpSection, "BackUpPath"), c.read) << c.name;
  }
}

TEST_F(RegistryStoreTest, MissingValuesReadAsAbsent) {
  EXPECT_EQ(store.Read(kStartUpSection, "BackUpPath"), std::nullopt);
  SettingsRecord record;
  LoadStartUpSettings(store, record);
  EXPECT_EQ(record.backUpPath, "c:\\BackUp");
  EXPECT_EQ(record.backUpFreq, 60);
}

// The /a: start over a stored list whose count cannot be read: the stored folders are loaded
// from their keys and kept, the new one saved after them.
TEST_F(RegistryStoreTest, AnUnreadableCountThenAnAddedFolderKeepsTheStoredEntries) {
  struct Case {
    const char* name;
    DWORD type;  // 0: no "Folders" value at all
    std::wstring text;
  } cases[] = {
      {"missing", 0, L""},
      {"not a number", REG_SZ, L"abc"},
      {"negative", REG_SZ, L"-3"},
      {"a number of another type", REG_DWORD, L""},
      {"binary", REG_BINARY, L"\x0102"},
  };
  for (const auto& c : cases) {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Marrowick");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Marrowick\\Tessvale\\StartUp", 0,
                              nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD three = 3;
    if (c.type == REG_DWORD)
      RegSetValueExW(key, L"Folders", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), 4);
    else if (c.type)
      RegSetValueExW(key, L"Folders", 0, c.type, reinterpret_cast<const BYTE*>(c.text.c_str()),
                     static_cast<DWORD>((c.text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    store.Write(kFoldersSection, "Folder2", "C:\\Два");
    store.Write(kFoldersSection, "folder1", "C:\\One");  // value names ignore case
    store.Write(kFoldersSection, "Folder3", "D:\\Three");

    SettingsRecord record;
    LoadStartUpSettings(store, record);
    LoadFolderList(store, record);
    EXPECT_EQ(record.folderList, (std::vector<std::string>{"C:\\One", "C:\\Два", "D:\\Three"}))
        << c.name;
    ASSERT_TRUE(AppendFolder(record, "E:\\New"));
    SaveStartUpSettings(store, record);
    SaveFolderList(store, record);

    EXPECT_EQ(store.Read(kStartUpSection, "Folders"), "4") << c.name;
    EXPECT_EQ(store.Read(kFoldersSection, "Folder1"), "C:\\One") << c.name;
    EXPECT_EQ(store.Read(kFoldersSection, "Folder2"), "C:\\Два") << c.name;
    EXPECT_EQ(store.Read(kFoldersSection, "Folder3"), "D:\\Three") << c.name;
    EXPECT_EQ(store.Read(kFoldersSection, "Folder4"), "E:\\New") << c.name;
  }
}

// What passes leave out and the versions choice, beside the folder list: REG_SZ values, a key
// with a damaged count (value names ignore case in the registry) still loads what is there, and
// the list is kept by the next save.
TEST_F(RegistryStoreTest, LeaveOutListSwitchesAndVersionsRoundTripAndSurviveADamagedCount) {
  SettingsRecord saved;
  saved.leaveOutPatterns = {"node_modules\\", "C:\\Docs\\Build\\", "Отчёт*.tmp"};
  saved.leaveOutSystem = false;
  saved.leaveOutHidden = true;
  saved.keepVersions = KeepVersions::Forever;
  SaveStartUpSettings(store, saved);
  SettingsRecord loaded;
  LoadStartUpSettings(store, loaded);
  EXPECT_EQ(loaded.leaveOutPatterns, saved.leaveOutPatterns);
  EXPECT_FALSE(loaded.leaveOutSystem);
  EXPECT_TRUE(loaded.leaveOutHidden);
  EXPECT_EQ(loaded.keepVersions, KeepVersions::Forever);
  wchar_t data[64] = {};
  DWORD size = sizeof(data), type = 0;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Marrowick\\Tessvale\\StartUp",
                         L"KeepVersions", RRF_RT_ANY, &type, data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::wstring(data), L"3");
  size = sizeof(data);
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Marrowick\\Tessvale\\Exclude", L"Pattern2",
                         RRF_RT_ANY, &type, data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(win::Narrow(data), "C:\\Docs\\Build\\");

  // A count of another type and a key named in other case: every pattern is still loaded.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Marrowick\\Tessvale\\Exclude", 0,
                          KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  DWORD one = 1;
  RegSetValueExW(key, L"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(key);
  store.DeleteKey(kExcludeSection, "Pattern3");
  store.Write(kExcludeSection, "PATTERN3", "Отчёт*.tmp");
  LoadStartUpSettings(store, loaded);
  EXPECT_EQ(loaded.leaveOutPatterns, saved.leaveOutPatterns);
  SaveStartUpSettings(store, loaded);
  EXPECT_EQ(store.Read(kExcludeSection, "Count"), "3");
  EXPECT_EQ(store.Keys(kExcludeSection).size(), 4u);

  // The key gone: the defaults.
  store.DeleteSection(kExcludeSection);
  LoadStartUpSettings(store, loaded);
  EXPECT_EQ(loaded.leaveOutPatterns, DefaultLeaveOutPatterns());
}

}  // namespace
}  // namespace tv
