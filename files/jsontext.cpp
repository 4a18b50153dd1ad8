/*
 * Writes a JSON value as text by walking it recursively. Objects and arrays are laid out here with
 * the same breaks, spaces and order as dump. Floating-point numbers go through ShortestText. Every
 * other scalar, and each object key, is handed to dump along with the caller's error handler.
 * JsonText builds one TJsonWriter over a fresh string and starts it at depth 0; each nested level
 * adds one to depth, which only Break uses to size the indentation.
 */
#include "files/jsontext.h"

#include <charconv>
#include <cmath>

namespace {

using TJson = nlohmann::ordered_json;

// What JsonText writes, `depth` levels down.
class TJsonWriter {
  public:
    TJsonWriter(std::string& out, int indent, TJson::error_handler_t invalid)
        : out_(out), indent_(indent), invalid_(invalid) {}

    // Each member but the first is preceded by a comma, and each member starts on its own line at
    // depth + 1; the closing bracket returns to `depth`. With indent 2, {"a":1} becomes "{", a
    // newline, two spaces, "a": 1, a newline, then "}".
    void Write(const TJson& j, std::size_t depth) {
        switch (j.type()) {
            case TJson::value_t::object: {
                if (j.empty()) {
                    out_ += "{}";
                    return;
                }
                out_ += '{';
                bool first = true;
                for (auto it = j.begin(); it != j.end(); ++it) {
                    if (!first) out_ += ',';
                    first = false;
                    Break(depth + 1);
                    // The key is wrapped in a TJson so that dump quotes and escapes it exactly as
                    // it would any string value.
                    Leaf(TJson(it.key()));
                    // The separator matches dump: ":" when compact, ": " when laid out in lines.
                    out_ += indent_ >= 0 ? ": " : ":";
                    Write(it.value(), depth + 1);
                }
                Break(depth);
                out_ += '}';
                return;
            }
            case TJson::value_t::array: {
                if (j.empty()) {
                    out_ += "[]";
                    return;
                }
                out_ += '[';
                bool first = true;
                for (const TJson& item : j) {
                    if (!first) out_ += ',';
                    first = false;
                    Break(depth + 1);
                    Write(item, depth + 1);
                }
                Break(depth);
                out_ += ']';
                return;
            }
            case TJson::value_t::number_float: {
                const double v = j.get<double>();
                if (!std::isfinite(v))
                    out_ += "null";
                else if (v == 0 && std::signbit(v))
                    out_ += "-0.0";  // "-0" would be read back as the integer 0
                else
                    out_ += ShortestText(v);
                return;
            }
            default:
                Leaf(j);
        }
    }

  private:
    // A line break and the indentation of `depth`, when laid out in lines.
    void Break(std::size_t depth) {
        // Any negative indent means compact output: no newline and no indentation spaces anywhere.
        if (indent_ < 0) return;
        out_ += '\n';
        out_.append(depth * static_cast<std::size_t>(indent_), ' ');
    }

    // Strings (their escapes), integers, booleans and null: dump's own text.
    void Leaf(const TJson& j) { out_ += j.dump(-1, ' ', false, invalid_); }

    std::string& out_;
    const int indent_;
    const TJson::error_handler_t invalid_;
};

}  // namespace

// Called without a format, to_chars gives the shortest text that reads back as the same double,
// and 32 bytes are more than any such text needs.
std::string ShortestText(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string JsonText(const TJson& json, int indent, TJson::error_handler_t invalid) {
    std::string out;
    TJsonWriter(out, indent, invalid).Write(json, 0);
    return out;
}
