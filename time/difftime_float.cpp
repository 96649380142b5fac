/*
 * Subtracts in 64 bits, where no 32-bit pair can overflow.
 */
#include "time/conversions.h"

namespace rt {

double difftime(time_t end, time_t start) { return double(INT64(end) - INT64(start)); }

}  // namespace rt
