#include "ui/folder_list_window.h"

namespace tv {

void ShowTessvaleMain() {}  // TODO(ui): the folder list window

}  // namespace tv
