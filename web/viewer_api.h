// The C API the page's worker calls (see viewer_api.cpp): one open file, its description as JSON,
// its frames as RGBA, its sound as 16-bit samples and as a WAV file, and the entries of a disc
// image or BIG archive. Returned texts and buffers stay valid until the next call.
#pragma once

#include <cstdint>

extern "C" {
const char* lf_open(const char* path);
int lf_frame(int index);
const char* lf_take_messages();
int lf_width();
int lf_height();
const uint8_t* lf_rgba();
const int16_t* lf_samples();
int lf_sample_count();
int lf_make_wav();
const uint8_t* lf_wav();
const char* lf_list(const char* path);
}
