#pragma once
// Where a pass starts: the watcher and the monitor ask for passes in these terms.
#include <string>
#include <vector>

namespace tv {

// One folder a pass starts from. A listed folder is mirrored with its whole tree; a folder where
// a change was seen may be mirrored on its own (its files, not its subfolders).
struct PassTarget {
  std::string folder;
  bool wholeTree = true;
};

// The listed folders as a pass's targets, each with its whole tree.
std::vector<PassTarget> WholeTrees(const std::vector<std::string>& folders);

}  // namespace tv
