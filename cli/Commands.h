// The commands of krsettings-cli. Each raises ECliError (or another Exception) to fail.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "CliSession.h"
#include "ParamStore.h"

// The whole tree as an indented listing or as JSON.
void ShowCommand(TCliSession& session, bool json);
// One value's text and a line end, in a form that set takes back to the same value; with json the
// value's JSON object (as export writes it) on one line, which shows any text unambiguously.
void GetCommand(TCliSession& session, const std::string& path, bool json);
// Sets the value's text; kind is used when the value has to be created (String when not given).
void SetCommand(TCliSession& session, const std::string& path, const std::string& text,
                std::optional<TParamValueKind> kind);
void DeleteCommand(TCliSession& session, const std::string& path);
// The tree as JSON to outFile, or to standard output for "" or "-".
void ExportCommand(TCliSession& session, const std::string& outFile);
// Replaces the tree by the JSON of inFile ("-": standard input), keeping the file's password record.
void ImportCommand(TCliSession& session, const std::string& inFile);
void PasswdCommand(TCliSession& session);
// A new settings file holding only a password record; never overwrites.
void InitCommand(TCliSession& session);

// The raw layers of the file, standard input to standard output.
void CodecCompress(std::istream& in, std::ostream& out);
void CodecExpand(std::istream& in, std::ostream& out, int64_t size);
void CodecScramble(std::istream& in, std::ostream& out, uint32_t seed);

// A value kind by its name, letter case ignored.
std::optional<TParamValueKind> ValueKindFromText(const std::string& text);
