#include "support/sample.h"

namespace support {

void AddSampleBlocks(SampleFiles& sample) { (void)sample; }

}  // namespace support
