#include "utils/MaxRectsNode.h"
