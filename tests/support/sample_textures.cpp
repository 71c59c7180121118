#include "support/sample.h"

namespace support {

void AddSampleTextures(SampleFiles& sample) { (void)sample; }

}  // namespace support
