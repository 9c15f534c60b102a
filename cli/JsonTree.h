// The JSON form of a settings tree, for show --json, export and import.
//
// A section is {"values": [...], "sections": [...]}; the root is a section, a subsection adds "name"
// in front; a value is {"name": ..., "kind": ..., "value": ...}. Entries follow the tree's order.
// Kinds go by name; Boolean is true/false, Integer and Int64 are JSON integers, Float a number that
// reads back to the same double (non-finite ones as "NaN", "Infinity", "-Infinity"), String UTF-8
// text, Binary upper-case hexadecimal text; a kind code above 5 is written as its number, with the
// value's 32-bit word as an unsigned number.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ParamStore.h"
#include "SysUtils.h"

using TJson = nlohmann::ordered_json;

TJson TreeToJson(const TParamSection& root);
// Indented by one space per level, with a final line end.
std::string TreeToJsonText(const TParamSection& root);

// JSON text that does not have exactly the form above, or that holds text Windows-1251 cannot hold
// or two entries of one list with the same name. The message says where (a JSON pointer) and why.
class EJsonTreeError : public Exception {
    using Exception::Exception;
};

// A new root built from JSON text of the form above; EJsonTreeError for anything else.
std::unique_ptr<TParamSection> JsonTextToTree(std::string_view text);
