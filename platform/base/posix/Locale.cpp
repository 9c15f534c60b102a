/*
 * Gives the C locale's decimal point when it is one byte, else a full stop.
 */
#include "Locale.h"

#include <clocale>

char SystemDecimalSeparator() {
    const std::lconv* conv = std::localeconv();
    if (conv && conv->decimal_point && conv->decimal_point[0] != '\0' && conv->decimal_point[1] == '\0')
        return conv->decimal_point[0];
    return '.';
}
