#pragma once
// How a copy under way tells whoever watches the backup folder that it still moves. A whole
// file's copy may take minutes onto a slow stick or share while every call it makes on the backup
// folder returns at once; a frozen share holds one of those calls instead. So the copy tells when
// it moves on (a block written, a block of a version's copy made) and when its calls are on the
// source rather than the backup folder, and what watches times each stretch on its own.
namespace tv {

class CopyPulse {
 public:
  virtual ~CopyPulse() = default;
  // The copy moved on: what it does next on the backup folder is timed from now. False once the
  // copy must stop: the pass it belongs to was given up.
  virtual bool Moved() = 0;
  // While away, the copy's calls are on the source (another drive, which may be slow for its own
  // reasons): not the backup folder's to answer.
  virtual void Away(bool away) = 0;

  // Sets pulse for the copies made on this thread, until the scope ends.
  class Scope {
   public:
    explicit Scope(CopyPulse& pulse);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    CopyPulse* outer_;
  };
};

// Told by a copy as it moves on; true where no pulse is set on this thread. False: stop.
bool CopyMoved();

// Marks the copy's calls on its source, from here to the end of the scope.
class OnSource {
 public:
  OnSource();
  ~OnSource();
  OnSource(const OnSource&) = delete;
  OnSource& operator=(const OnSource&) = delete;
};

}  // namespace tv
