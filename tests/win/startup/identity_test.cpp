/*
 * Checks that ReadIdentity takes its version line and legal notice from the test executable's
 * version record, and its name and folder from the running module. Also checks that
 * win::ExtendedPath builds long-path forms and that Widen and Narrow round-trip UTF-8.
 */
#include "common/identity.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win/text_win.h"

namespace tv {
namespace {

TEST(Identity, ComesFromTheVersionRecordAndTheRunningModule) {
  const ProgramIdentity id = ReadIdentity();
  EXPECT_EQ(VersionLine(id), "Tessvale 1.0.24");
  EXPECT_NE(id.legalNotice.find("Marrowick"), std::string::npos) << id.legalNotice;
  EXPECT_EQ(id.exeName, "win_startup_tests");

  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::string expected = win::Narrow(module);
  // Cutting at the last backslash leaves the folder without a trailing separator, which the check
  // below requires.
  expected = expected.substr(0, expected.find_last_of('\\'));
  EXPECT_EQ(id.path, expected);
  EXPECT_NE(id.path.back(), '\\');
}

TEST(TextWin, ExtendedPathsReachBeyondMaxPath) {
  EXPECT_EQ(win::ExtendedPath("C:\\BackUp\\C\\\\a.txt"), L"\\\\?\\C:\\BackUp\\C\\a.txt");
  EXPECT_EQ(win::ExtendedPath("\\\\server\\share\\x"), L"\\\\?\\UNC\\server\\share\\x");
  EXPECT_EQ(win::ExtendedPath("Z:/tmp/x"), L"\\\\?\\Z:\\tmp\\x");
  EXPECT_EQ(win::ExtendedPath("C:\\Docs\\.\\Old\\..\\New"), L"\\\\?\\C:\\Docs\\New");
  EXPECT_EQ(win::Narrow(win::Widen("Дом 日本 🎉")), "Дом 日本 🎉");
  // Names as a listing gives them: trailing dots and blanks are part of the name.
  EXPECT_EQ(win::ExtendedPath("C:\\Docs\\name."), L"\\\\?\\C:\\Docs\\name.");
  EXPECT_EQ(win::ExtendedPath("C:\\Docs\\dir.\\note "), L"\\\\?\\C:\\Docs\\dir.\\note ");
}

}  // namespace
}  // namespace tv
