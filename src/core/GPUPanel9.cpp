// STAND-IN until the nine-slice panels land (see GPUPanel9.h).
#include "core/GPUPanel9.h"

Margin GPUPanel9::defaultMargin;
