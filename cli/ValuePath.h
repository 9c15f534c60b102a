// Paths of values as the command line gives them: UTF-8 text, names separated by "\".
#pragma once

#include <string>

// The path in Windows-1251, checked so that the tree's path rules cannot fail on it: not empty, at
// most one "\" in front and one at the end, no empty name between. ECliError (exit status 1)
// otherwise, and for characters Windows-1251 cannot hold.
std::string ValuePathToAnsi(const std::string& utf8Path);

// Whether a checked path names the password record "License\Password" (names compare without
// regard to letter case).
bool IsPasswordRecordPath(const std::string& ansiPath);
