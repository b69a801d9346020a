#pragma once
// Resource numbers of the tray monitor (400-499).
