#include "models/models.h"

#include "driver/run.h"
