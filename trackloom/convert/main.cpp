/*
 * Hands the arguments to TrackloomMain and returns its exit code.
 */
#include "convert/convert.h"

int main(int argc, char** argv) {
  return trackloom::TrackloomMain(argc, argv);
}
