// Where the running program lives: the settings file is kept beside its executable.
#pragma once

#include <cstdint>
#include <string>

// The full path of the running program's executable. Raises Exception
// "Cannot determine the program's file name. <reason>" when the system cannot tell.
std::string ProgramFileName();

// The four 16-bit numbers of the program's version (major and minor in versionMS, release and build
// in versionLS): on Windows from the running executable's own version resource, elsewhere as built
// in. False when there is none to read.
bool ProgramVersion(uint32_t& versionMS, uint32_t& versionLS);
