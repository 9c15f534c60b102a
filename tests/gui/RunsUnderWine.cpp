// Apart from the other support: windows.h must not meet the GUI layer's headers.
#ifdef _WIN32
#include <windows.h>
#endif

namespace guitest {

bool RunsUnderWine() {
#ifdef _WIN32
    // Wine's ntdll exports its version; Windows' has no such function.
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace guitest
