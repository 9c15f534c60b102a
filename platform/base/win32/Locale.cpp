#include "Locale.h"

#include <windows.h>

char SystemDecimalSeparator() {
    // The user's choice in the regional settings, which the C runtime's locale does not follow.
    wchar_t separator[8] = {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    // length counts the terminating zero: one character it must be, and one a single byte holds.
    if (length == 2 && separator[0] > 0 && separator[0] < 0x80)
        return static_cast<char>(separator[0]);
    return '.';
}
