#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "common/json.h"

namespace common {

// The one place where members of JSON objects are read. Three families: lookups that hand back the
// member itself, lenient readers for replies and stored maps whose fields are optional, and checked
// readers where a wrong type is an error the caller must report.

// Lookups. A value that is not an object has no members.
// The member `key`, or null when there is none.
const Json* memberOf(const Json& object, std::string_view key);
// As memberOf, but a null member counts as missing too.
const Json* givenMemberOf(const Json& object, std::string_view key);
// The member `key`, or a null value when there is none.
const Json& memberOrNull(const Json& object, std::string_view key);
// The first of `keys` that the object has, whatever its value; a null value when it has none.
const Json& firstMemberOf(const Json& object, std::initializer_list<std::string_view> keys);
// The first of `keys` whose member is there and not null; a null value when none is.
const Json& firstGivenMemberOf(const Json& object, std::initializer_list<std::string_view> keys);
// The member if it is an array (an object), else null.
const Json* arrayOf(const Json& object, std::string_view key);
const Json* objectOf(const Json& object, std::string_view key);

// A member kept with its key, for a caller that checks the value itself and names the key in an
// error of its own.
struct JsonField {
  std::string_view key;
  const Json* value = nullptr;  // null when missing

  // The value unless it is missing or null.
  const Json* given() const { return value && !value->is_null() ? value : nullptr; }
  QString keyText() const { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }
};
JsonField fieldOf(const Json& object, std::string_view key);

// Lenient readers: a value that is not an object, a missing member and a member of another type
// all read as none (false, empty).
std::optional<QString> textOf(const Json& object, std::string_view key);
// A text that is not empty.
std::optional<QString> nonEmptyText(const Json& object, std::string_view key);
// A text holding more than white space, as it is.
std::optional<QString> nonBlankText(const Json& object, std::string_view key);
// A text trimmed of surrounding white space; none when nothing is left.
std::optional<QString> trimmedText(const Json& object, std::string_view key);
// A text as it is, any other value as its compact JSON; empty when missing or null.
QString textOrJson(const Json& object, std::string_view key);
// The texts of an array member in order, other elements skipped; empty when it is no array.
std::vector<QString> textElements(const Json& object, std::string_view key);
// A text as UTF-8, for code that keeps std::string.
std::optional<std::string> stringOf(const Json& object, std::string_view key);
// The same without a copy: a view into the object, valid while it is unchanged; none when no text.
std::optional<std::string_view> stringViewOf(const Json& object, std::string_view key);
std::optional<bool> boolOf(const Json& object, std::string_view key);
// True only for the JSON literal true.
bool isTrue(const Json& object, std::string_view key);
// Any number, integers converted.
std::optional<double> numberOf(const Json& object, std::string_view key);
// A number that is neither infinite nor NaN.
std::optional<double> finiteNumberOf(const Json& object, std::string_view key);
// An integer; a double such as 3.0 never counts, nor an integer beyond int64.
std::optional<std::int64_t> integerOf(const Json& object, std::string_view key);
// A finite number truncated towards zero; none beyond int64.
std::optional<std::int64_t> truncatedIntegerOf(const Json& object, std::string_view key);
// A number's integer part (towards zero), or a text that parses as an integer: surrounding white
// space, an optional sign, then decimal digits or hexadecimal after "0x"; none beyond int64.
std::optional<std::int64_t> looseIntegerOf(const Json& object, std::string_view key);
// The same reading of a bare value (an array element, a member already looked up).
std::optional<std::int64_t> looseInteger(const Json& value);

// Readers for maps whose members are optional but typed: missing or null gives none; a value of
// another type throws JsonTypeError naming the key.
std::optional<QString> jsonText(const Json& object, std::string_view key);
// A number truncated towards zero. Non-finite or out-of-range numbers are rejected before any
// integer conversion.
std::optional<std::int64_t> jsonTruncated(const Json& object, std::string_view key);
std::optional<std::int64_t> truncatedNumber(const Json& value, std::string_view label);

// Checked readers. They throw JsonTypeError when `object` is not an object, the member is missing,
// or it has the wrong type. A double such as 3.0 is never an integer; an integer is accepted where a
// double is wanted.
std::int64_t readInt64(const Json& object, std::string_view key);
std::int32_t readInt32(const Json& object, std::string_view key);
double readDouble(const Json& object, std::string_view key);
bool readBool(const Json& object, std::string_view key);
std::string readString(const Json& object, std::string_view key);
QString readText(const Json& object, std::string_view key);
const Json& readObject(const Json& object, std::string_view key);
const Json& readArray(const Json& object, std::string_view key);

// As above, but a missing or null member gives nullopt (or nullptr); a present member of the wrong
// type still throws JsonTypeError.
std::optional<std::int64_t> readOptionalInt64(const Json& object, std::string_view key);
std::optional<std::int32_t> readOptionalInt32(const Json& object, std::string_view key);
std::optional<double> readOptionalDouble(const Json& object, std::string_view key);
std::optional<bool> readOptionalBool(const Json& object, std::string_view key);
std::optional<std::string> readOptionalString(const Json& object, std::string_view key);
const Json* readOptionalObject(const Json& object, std::string_view key);
const Json* readOptionalArray(const Json& object, std::string_view key);

// None as null, for writing the same maps.
Json jsonOrNull(const std::optional<QString>& text);
Json jsonOrNull(const std::optional<std::int64_t>& number);

}  // namespace common
