#include "tray/backup_folder_wait.h"

namespace tv {

void BackupFolderWait::PassEnded(bool missedBackupFolder) {
  if (!missedBackupFolder) {
    Forget();
    return;
  }
  if (waiting_) return;
  waiting_ = true;
  // The pass that missed it has just searched as deeply as a look would.
  lastLook_ = lastDeepLook_ = clock_();
}

void BackupFolderWait::Forget() {
  waiting_ = false;
  lookAgain_ = false;
}

BackupFolderWait::Look BackupFolderWait::Tick() {
  if (!waiting_ || looking_) return Look::None;
  auto now = clock_();
  if (now - lastLook_ < kLookEvery) return Look::None;
  return Start(now - lastDeepLook_ >= kDeepLookEvery);
}

BackupFolderWait::Look BackupFolderWait::VolumeArrived() {
  if (!waiting_) return Look::None;
  if (looking_) {
    lookAgain_ = true;
    return Look::None;
  }
  return Start(true);
}

BackupFolderWait::Answer BackupFolderWait::Looked(bool back, bool passRunning) {
  looking_ = false;
  if (!waiting_)
    return Answer::Nothing;  // a pass reached the folder meanwhile, or it was forgotten
  if (back) {
    // A pass under way tells by its end whether it reached the folder; one more is not needed.
    if (passRunning) return Answer::Nothing;
    Forget();
    return Answer::RunPass;
  }
  if (!lookAgain_) return Answer::Nothing;
  lookAgain_ = false;
  return Answer::LookAgain;
}

BackupFolderWait::Look BackupFolderWait::Start(bool deep) {
  looking_ = true;
  lastLook_ = clock_();
  if (deep) lastDeepLook_ = lastLook_;
  return deep ? Look::Deep : Look::Near;
}

}  // namespace tv
