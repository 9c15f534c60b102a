// The JSON form of a settings tree, for show --json, export and import.
//
// A section is {"values": [...], "sections": [...]}; the root is a section, a subsection adds "name"
// in front; a value is {"name": ..., "kind": ..., "value": ...}. Entries follow the tree's order.
// Kinds go by name; Boolean is true/false, Integer and Int64 are JSON integers, Float a number that
// reads back to the same double (non-finite ones as "NaN", "Infinity", "-Infinity"), String UTF-8
// text, Binary upper-case hexadecimal text; a kind code above 5 is written as its number, with the
// value's 32-bit word as an unsigned number.
//
// What plain JSON cannot say is added so that export and import keep every value bit for bit: a
// Boolean stored with a word other than 0 or -1 (the editor's false and true) carries it as
// "word"; a NaN other than the usual quiet one carries its 64 bits as "bits" (16 hexadecimal
// digits).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ParamStore.h"
#include "SysUtils.h"

using TJson = nlohmann::ordered_json;

TJson TreeToJson(const TParamSection& root);
// One value's object.
TJson ValueToJson(const std::string& name, const TParamValue& value);
// Indented by one space per level, with a final line end.
std::string TreeToJsonText(const TParamSection& root);

// JSON text that does not have exactly the form above, or that holds text Windows-1251 cannot hold
// or two entries of one list with the same name. The message says where (a JSON pointer) and why.
class EJsonTreeError : public Exception {
    using Exception::Exception;
};

// A new root built from JSON text of the form above; EJsonTreeError for anything else.
std::unique_ptr<TParamSection> JsonTextToTree(std::string_view text);
