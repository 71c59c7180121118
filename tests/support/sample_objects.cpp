#include "support/sample.h"

namespace support {

void AddSampleObjects(SampleFiles& sample) { (void)sample; }

}  // namespace support
