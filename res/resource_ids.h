#pragma once
// Resource numbers shared by the whole program. Each window keeps its own numbers in its
// subsystem's *_ids.h: backup 300-399, tray 400-499, ui 600-799.
#define IDI_TESSVALE 1
#define IDR_MANIFEST 1
