// Where the running program lives: the settings file is kept beside its executable.
#pragma once

#include <string>

// The full path of the running program's executable. Raises Exception
// "Cannot determine the program's file name. <reason>" when the system cannot tell.
std::string ProgramFileName();
