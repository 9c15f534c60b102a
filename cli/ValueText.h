// A value as text for the command line's output.
#pragma once

#include <string>

#include "ParamStore.h"

// The value's text as the editor shows it (UTF-8), except that a Float has as many digits as it
// takes for set to read back the same number; NaN and the infinities stay "NAN", "INF", "-INF".
std::string ValueTextExact(const TParamValue& value);
