#pragma once

namespace tv {

// Shows the folder list window, modeless; brings it to the front when already open.
void ShowTessvaleMain();

}  // namespace tv
