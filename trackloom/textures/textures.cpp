#include "textures/textures.h"

#include "driver/run.h"
