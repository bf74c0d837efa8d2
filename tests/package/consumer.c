/* Both installed libraries, found through the package config, agree on the
 * version. */
#include <stdio.h>
#include <string.h>

#include "zonaris.h"
#include "zonaris_analysis.h"

int main(void) {
  const int same = strcmp(zna_version(), ZONARIS_VERSION_STRING) == 0;
  printf("zonaris %s, analysis %s\n", ZONARIS_VERSION_STRING, zna_version());
  return same && direction(0.0, 1.0) == 3.1415926 ? 0 : 1;
}
