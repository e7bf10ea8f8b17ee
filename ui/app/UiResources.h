#pragma once

// Registers the program's icons (":/icons/...") and the third-party notices (":/notices/...");
// resources of a static library are not registered by themselves. Call once after the
// application object exists.
void InitUiResources();
