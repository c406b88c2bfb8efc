/*
 * Returns the version text that the build defines as a macro.
 */
#include "Version.h"

const char* skidloopVersion() { return SKIDLOOP_VERSION; }
