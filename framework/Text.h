// Text functions of the framework. Texts are UTF-8 byte strings; positions and fields count from 1.
// Every comparison ignores letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Position (1-based, in bytes) of the first occurrence of `find` in `source`, letter case ignored;
// 0 when it does not occur or `find` is empty.
int InStr(std::string_view source, std::string_view find);

// The number at the start of `text` (leading blanks skipped): an optional sign, digits, an optional
// fraction and exponent. A text that does not begin with a number gives 0.
double Val(std::string_view text);

// Signed decimal text of a number, as `Val` reads it back.
std::string Str(std::int64_t value);

// A number read by `Val` as a 32-bit integer: the fraction dropped, values outside the range held
// at its ends, and a value that is not a number at all (NaN) read as 0.
std::int32_t ToInt32(double value);

// Number of fields of `source` split at `marker`: its occurrences plus one. An empty marker gives 1.
int CountFields(std::string_view source, std::string_view marker);

// Field `k` of `source` split at `marker`; empty when there is no field k.
std::string NthField(std::string_view source, std::string_view marker, int k);

// The same as a view into `source`, without a copy.
std::string_view NthFieldView(std::string_view source, std::string_view marker, int k);

// All fields of `source` split at `marker`, in one pass: field k is element k - 1. The views point
// into `source`.
std::vector<std::string_view> SplitFields(std::string_view source, std::string_view marker);

// The first `count` bytes of `text` (all of it when shorter).
std::string LeftB(std::string_view text, int count);

// Equality of two texts with letter case ignored, for every script Unicode knows case in.
bool TextEquals(std::string_view a, std::string_view b);

// The length of the well-formed UTF-8 sequence that starts `text` (no overlong forms, no surrogates,
// nothing above U+10FFFF); 0 when none starts there.
std::size_t Utf8SequenceLength(std::string_view text);

// Whether `text` is well-formed UTF-8 throughout.
bool IsUtf8(std::string_view text);

} // namespace fw
