// The console of a command-line program: arguments and standard streams as UTF-8 and binary
// bytes, and a secret prompt that does not echo what is typed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The program's arguments as UTF-8 text. On Windows they are taken from the wide command line
// (argv holds the ANSI code page there); elsewhere argv already is the text.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Makes standard input and output carry bytes unchanged (no newline translation on Windows) and
// lets the console show UTF-8 output.
void PrepareStandardStreams();

enum class TSecretRead {
    Ok,         // a line was read
    NoTerminal, // the process has no terminal to ask on
    EndOfInput, // the terminal was closed, or end of input was typed before anything else
};

// Writes prompt (UTF-8) to the terminal, not to standard output, and reads one line from it with
// echo switched off; the line comes without its line end, as UTF-8. The terminal's echo state is
// restored afterwards, also when the program is interrupted meanwhile.
TSecretRead ReadSecretLine(const std::string& prompt, std::string& line);

// Overwrites the text's characters before it is released, so a password does not linger in memory.
void WipeText(std::string& text);
// The same for bytes of a digest or record.
void WipeBytes(void* data, size_t size);
