#pragma once

// The game's version, as the build gives it.
const char* skidloopVersion();
