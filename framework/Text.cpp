// Text functions: byte-wise scanning with ASCII case folding, full Unicode folding for equality.
#include "framework/Text.h"

#include "framework/Fields.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace fw {
namespace {

// Folds only A to Z. Every byte of a multibyte UTF-8 sequence is at least 0x80 and passes
// unchanged, so folding never alters or splits a non-ASCII character.
char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

using fields_detail::HasAsciiLetter;

// Finds `needle` in `hay` from `from` on, ASCII letters compared without case. Markers without
// letters (the common case: "<>", "</>", ".") take the plain search.
std::size_t FindFolded(std::string_view hay, std::string_view needle, std::size_t from) {
    // A needle without letters matches the same folded or not, so the standard search gives the
    // same answer faster.
    if (!HasAsciiLetter(needle))
        return hay.find(needle, from);
    if (needle.size() > hay.size())
        return std::string_view::npos;
    // The bound keeps every hay[i + j] inside the text, and a `from` past the last possible start
    // runs no iteration and gives npos.
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        std::size_t j = 0;
        while (j < needle.size() && FoldAscii(hay[i + j]) == FoldAscii(needle[j]))
            ++j;
        if (j == needle.size())
            return i;
    }
    return std::string_view::npos;
}

} // namespace

int InStr(std::string_view source, std::string_view find) {
    // The standard search would find an empty needle at position 0, which this 1-based result
    // would report as 1; the rule here gives 0 instead.
    if (find.empty())
        return 0;
    std::size_t at = FindFolded(source, find, 0);
    // Converts to 1-based: InStr("Hello", "LL") finds index 2 and returns 3.
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

double Val(std::string_view text) {
    std::size_t i = 0;
    // Only blanks and tabs are skipped, not line breaks.
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::string_view rest = text.substr(i);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    // A digit, or a point followed by a digit, must come first: "-.5" gives -0.5, while "." and
    // "e5" give 0.
    bool startsWithNumber =
        !rest.empty() &&
        (std::isdigit(static_cast<unsigned char>(rest[0])) ||
         (rest[0] == '.' && rest.size() > 1 && std::isdigit(static_cast<unsigned char>(rest[1]))));
    if (!startsWithNumber)
        return 0;
    double value = 0;
    // The sign was taken off before, so from_chars sees only the digits, and it stops at the first
    // character that cannot continue the number: "12abc" gives 12.
    auto [end, error] =
        std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    if (error == std::errc::invalid_argument)
        return 0;
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone here; tell a huge number from a tiny one by its exponent.
        std::string_view digits(rest.data(), static_cast<std::size_t>(end - rest.data()));
        auto e = digits.find_first_of("eE");
        // "1e400" has no minus after its 'e' and becomes infinity; "1e-400" becomes 0.
        bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

std::string Str(std::int64_t value) {
    return std::to_string(value);
}

std::int32_t ToInt32(double value) {
    // NaN is caught first: every comparison inside clamp is false for it, so it would reach the
    // cast unbounded.
    if (std::isnan(value))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // The fraction is cut toward zero before clamping: -2.7 gives -2, and 3e10 gives 2147483647.
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), lo, hi));
}

std::size_t FindMarker(std::string_view source, std::string_view marker, std::size_t from) {
    // Unlike InStr, this gives a 0-based byte index, or npos when the marker does not occur.
    return FindFolded(source, marker, from);
}

std::vector<std::string_view> SplitFields(std::string_view source, std::string_view marker) {
    std::vector<std::string_view> fields;
    // The views point into `source`, which must outlive the vector.
    ForEachField(source, marker, [&](std::string_view text) { fields.push_back(text); });
    return fields;
}

int CountFields(std::string_view source, std::string_view marker) {
    int count = 0;
    ForEachField(source, marker, [&](std::string_view) { ++count; });
    return count;
}

std::string_view NthFieldView(std::string_view source, std::string_view marker, int k) {
    if (k < 1)
        return {};
    // With an empty marker the whole text is field 1.
    if (marker.empty())
        return k == 1 ? source : std::string_view();
    std::size_t start = 0;
    // Skips k - 1 markers. For "a<>b<>c" with "<>" and k = 2, the first marker is at 1, so the
    // field starts at 3, the next marker is at 4, and the result is "b".
    for (int field = 1; field < k; ++field) {
        std::size_t at = FindFolded(source, marker, start);
        if (at == std::string_view::npos)
            return {};
        start = at + marker.size();
    }
    std::size_t end = FindFolded(source, marker, start);
    // The last field has no marker after it and runs to the end of the text.
    return source.substr(start, end == std::string_view::npos ? end : end - start);
}

std::string NthField(std::string_view source, std::string_view marker, int k) {
    return std::string(NthFieldView(source, marker, k));
}

std::string LeftB(std::string_view text, int count) {
    if (count <= 0)
        return {};
    // substr stops at the end of a shorter text; counting bytes can cut a multibyte character in
    // half.
    return std::string(text.substr(0, static_cast<std::size_t>(count)));
}

bool TextEquals(std::string_view a, std::string_view b) {
    auto foldedEqual = [](std::string_view x, std::string_view y) {
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char p, char q) {
                   return FoldAscii(p) == FoldAscii(q);
               });
    };
    auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    // Byte-wise ASCII folding settles most pairs without decoding.
    if (foldedEqual(a, b))
        return true;
    // With no byte at or above 0x80 in either text, the ASCII comparison was already the full
    // answer.
    if (ascii(a) && ascii(b))
        return false;
    // Bytes that are not UTF-8 have no letter case to fold; decoding them would make unequal texts
    // equal through the replacement character.
    auto decode = [](std::string_view s, bool& ok) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
        ok = !decoder.hasError();
        return text;
    };
    bool okA = false;
    bool okB = false;
    QString qa = decode(a, okA);
    QString qb = decode(b, okB);
    // Qt's case-insensitive comparison folds every script, so "ÄB" equals "äb".
    return okA && okB && qa.compare(qb, Qt::CaseInsensitive) == 0;
}

// `text` must not be empty, since the lead byte is read unchecked; IsUtf8 only passes non-empty
// tails. For example, "é" (C3 A9) gives 2.
std::size_t Utf8SequenceLength(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    auto continuation = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    // Leads 0x80 to 0xC1 fall through to 0: they are continuation bytes, or the start of an
    // overlong two-byte form.
    if (lead >= 0xC2 && lead <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2))
            return 0;
        // E0 with a second byte below A0 would be overlong; ED above 9F would encode a surrogate.
        if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F))
            return 0;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3))
            return 0;
        // F0 with a second byte below 90 would be overlong; F4 above 8F would exceed U+10FFFF.
        if ((lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

bool IsUtf8(std::string_view text) {
    // The empty text has no bad sequence and counts as UTF-8.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = Utf8SequenceLength(text.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

} // namespace fw
