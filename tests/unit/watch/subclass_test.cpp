/*
 * Tests the window subclassing helpers and the shell change-notification registration against
 * in-memory fakes of the window and shell layers, where switches make each call fail.
 * SubclassWindow installs a replacement procedure and stores the previous one as a window
 * property, and UnsubclassWindow puts that stored one back. Each test checks the procedure
 * installed, the stored property and any error boxes shown. ShellNotifyRegistration is checked
 * registering once, keeping its registration number and root pidl, and freeing that pidl when the
 * shell accepts the deregistration.
 */
#include "watch/subclass.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

#include "watch/shell_notify.h"

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr WindowId kWindow = 300;
constexpr ProcAddress kOriginal = 0x1000;
constexpr ProcAddress kReplacement = 0x2000;

// A window's procedure and properties in memory, with switches to make each call fail.
class FakeWindows : public SubclassLayer {
 public:
  std::map<WindowId, ProcAddress> procs{{kWindow, kOriginal}};
  std::map<WindowId, ProcAddress> props;
  std::vector<std::string> boxes;
  bool setPropFails = false, removePropFails = false, setWndProcFails = false;

  // The count check keeps operator[] from inserting an entry. A missing property reads as 0, which
  // UnsubclassWindow treats as never subclassed.
  ProcAddress GetOldProc(WindowId w) override { return props.count(w) ? props[w] : 0; }
  bool SetOldProc(WindowId w, ProcAddress proc) override {
    if (setPropFails) return false;
    props[w] = proc;
    return true;
  }
  bool RemoveOldProc(WindowId w) override {
    if (removePropFails) return false;
    // erase returns 1 only when a property was there, so removing a missing one also fails.
    return props.erase(w) == 1;
  }
  ProcAddress SetWndProc(WindowId w, ProcAddress proc) override {
    // 0 signals failure. Otherwise the procedure being replaced is returned, which is what gets
    // stored as the property.
    if (setWndProcFails) return 0;
    return std::exchange(procs[w], proc);
  }
  void ShowErrorBox(const std::string& text, const std::string& title) override {
    // Title and text are kept joined, so a test can compare each whole box against one string such
    // as kFailureBox.
    boxes.push_back(title + ": " + text);
  }
};

// The handle 300 is 0x12C, shown in upper-case hex after "&H".
const char kFailureBox[] = "Tessvale: Unable to successfully subclass &H12C";

TEST(Subclass, InstallsAndStoresThePreviousProcedure) {
  FakeWindows windows;
  EXPECT_TRUE(SubclassWindow(windows, kWindow, kReplacement, "Tessvale"));
  EXPECT_EQ(windows.procs[kWindow], kReplacement);
  EXPECT_EQ(windows.props[kWindow], kOriginal);
  EXPECT_THAT(windows.boxes, IsEmpty());

  EXPECT_TRUE(UnsubclassWindow(windows, kWindow));
  EXPECT_EQ(windows.procs[kWindow], kOriginal);
  EXPECT_TRUE(windows.props.empty());
}

TEST(Subclass, AlreadySubclassedShowsTheBoxAndLeavesItUntouched) {
  FakeWindows windows;
  ASSERT_TRUE(SubclassWindow(windows, kWindow, kReplacement, "Tessvale"));
  // The property already holds kOriginal. A second install must not overwrite it with
  // kReplacement, or unsubclassing would restore the replacement.
  EXPECT_FALSE(SubclassWindow(windows, kWindow, kReplacement, "Tessvale"));
  EXPECT_EQ(windows.procs[kWindow], kReplacement);
  EXPECT_EQ(windows.props[kWindow], kOriginal);
  EXPECT_THAT(windows.boxes, ElementsAre(kFailureBox));
}

TEST(Subclass, FailingSetPropPutsThePreviousProcedureBack) {
  FakeWindows windows;
  windows.setPropFails = true;
  EXPECT_FALSE(SubclassWindow(windows, kWindow, kReplacement, "Tessvale"));
  // The procedure was already swapped before storing failed, so it must be swapped back to
  // kOriginal.
  EXPECT_EQ(windows.procs[kWindow], kOriginal);
  EXPECT_TRUE(windows.props.empty());
  EXPECT_THAT(windows.boxes, ElementsAre(kFailureBox));
}

TEST(Subclass, FailingInstallShowsTheBox) {
  FakeWindows windows;
  windows.setWndProcFails = true;
  EXPECT_FALSE(SubclassWindow(windows, kWindow, kReplacement, "Tessvale"));
  EXPECT_EQ(windows.procs[kWindow], kOriginal);
  EXPECT_TRUE(windows.props.empty());
  EXPECT_THAT(windows.boxes, ElementsAre(kFailureBox));
}

TEST(Unsubclass, WithoutThePropertyChangesNothing) {
  FakeWindows windows;
  EXPECT_FALSE(UnsubclassWindow(windows, kWindow));
  EXPECT_EQ(windows.procs[kWindow], kOriginal);
  EXPECT_THAT(windows.boxes, IsEmpty());
}

TEST(Unsubclass, FailingRemovePropKeepsTheReplacement) {
  FakeWindows windows;
  ASSERT_TRUE(SubclassWindow(windows, kWindow, kReplacement, "Tessvale"));
  windows.removePropFails = true;
  EXPECT_FALSE(UnsubclassWindow(windows, kWindow));
  // When the property cannot be removed, the replacement stays installed and the property stays,
  // so a later unsubclass can still restore kOriginal.
  EXPECT_EQ(windows.procs[kWindow], kReplacement);
  EXPECT_EQ(windows.props[kWindow], kOriginal);
}

TEST(Subclass, BoxTextsEndInUpperCaseHex) {
  EXPECT_EQ(HexHandle(300), "12C");
  EXPECT_EQ(HexHandle(0xABCDEF01u), "ABCDEF01");
  EXPECT_EQ(SubclassFailureText(300), "Unable to successfully subclass &H12C");
  EXPECT_EQ(UnsubclassedText(300), "Unubclassed &H12C");
}

// The shell's registration calls in memory, with switches to make each fail.
class FakeShell : public ShellNotifyLayer {
 public:
  std::vector<PidlAddress> freed;
  bool noDesktop = false, registerFails = false, deregisterFails = false;
  int registrations = 0;

  // The pidl is 0x5000 plus the count of successful registrations, so the first attempt's pidl is
  // 0x5000.
  PidlAddress DesktopPidl() override { return noDesktop ? 0 : 0x5000 + registrations; }
  uint32_t Register(WindowId, PidlAddress) override {
    // 0 signals failure, so successful registration numbers start at 1.
    return registerFails ? 0 : static_cast<uint32_t>(++registrations);
  }
  bool Deregister(uint32_t) override { return !deregisterFails; }
  void FreePidl(PidlAddress pidl) override { freed.push_back(pidl); }
};

TEST(ShellNotify, RegistersOnceAndReleasesTheRootOnDeregistration) {
  FakeShell shell;
  ShellNotifyRegistration notify(shell);
  EXPECT_FALSE(notify.Deregister());
  ASSERT_TRUE(notify.Register(kWindow));
  EXPECT_EQ(notify.registration(), 1u);
  EXPECT_EQ(notify.rootPidl(), 0x5000u);

  // A second Register is refused and keeps the first number and pidl without freeing anything.
  EXPECT_FALSE(notify.Register(kWindow));
  EXPECT_EQ(notify.registration(), 1u);
  EXPECT_EQ(notify.rootPidl(), 0x5000u);
  EXPECT_THAT(shell.freed, IsEmpty());

  EXPECT_TRUE(notify.Deregister());
  EXPECT_EQ(notify.registration(), 0u);
  EXPECT_EQ(notify.rootPidl(), 0u);
  EXPECT_THAT(shell.freed, ElementsAre(0x5000u));
  EXPECT_FALSE(notify.Deregister());
}

TEST(ShellNotify, RefusedDeregistrationKeepsEverything) {
  FakeShell shell;
  ShellNotifyRegistration notify(shell);
  ASSERT_TRUE(notify.Register(kWindow));
  shell.deregisterFails = true;
  EXPECT_FALSE(notify.Deregister());
  EXPECT_EQ(notify.registration(), 1u);
  EXPECT_EQ(notify.rootPidl(), 0x5000u);
  EXPECT_THAT(shell.freed, IsEmpty());
}

TEST(ShellNotify, FailedRegistrationLeavesNothingBehind) {
  FakeShell shell;
  ShellNotifyRegistration notify(shell);
  shell.noDesktop = true;
  // Without a desktop pidl there is nothing to free.
  EXPECT_FALSE(notify.Register(kWindow));
  EXPECT_THAT(shell.freed, IsEmpty());

  shell.noDesktop = false;
  shell.registerFails = true;
  EXPECT_FALSE(notify.Register(kWindow));
  EXPECT_EQ(notify.registration(), 0u);
  EXPECT_EQ(notify.rootPidl(), 0u);
  // Registration failed after the pidl was taken, so that pidl (0x5000, since no registration
  // succeeded) is freed and both fields are reset.
  EXPECT_THAT(shell.freed, ElementsAre(0x5000u));

  shell.registerFails = false;
  // The failed attempts left the object unregistered, so a later attempt succeeds.
  EXPECT_TRUE(notify.Register(kWindow));
}

}  // namespace
}  // namespace tv
