// What the user's locale says about numbers as text.
#pragma once

// The decimal separator of the user's locale, "." when it is not a single byte.
char SystemDecimalSeparator();
