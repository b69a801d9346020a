/*
 * Hands every caller the same process-wide AppState, built on first call.
 */
#include "startup/app.h"

namespace tv {

AppState& App() {
  static AppState state;
  return state;
}

}  // namespace tv
