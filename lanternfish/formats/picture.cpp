#include "formats/picture.h"
