// STAND-IN until the texts land (see GPUText.h).
#include "core/GPUText.h"

double GPUText::BASE = 0.5;
double GPUText::SMOOTHING = 0.05;
double GPUText::OUTLINE = 0.1;
double GPUText::OUTLINE_ALPHA = 0.15;
