/*
 * Checks nesting depth with one bracket count that skips strings, then parses the text, turning
 * each library error into a TJsonRefused carrying the caller's message or a French one.
 */
#include "files/boundedjson.h"

std::optional<std::size_t> JsonTooDeepAt(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash escapes only the next character, so \" stays inside the string while \\"
            // ends it.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Returns the offset just past the bracket that crosses the limit: with limit 2, "[[["
            // gives 3.
            if (++depth > limit) return i + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Closers at depth 0 are skipped, so unbalanced text never drives the count negative;
            // the parser refuses it.
            --depth;
        }
    }
    return std::nullopt;
}

nlohmann::ordered_json ParseBoundedJson(std::string_view text, const std::string& truncated,
                                        const std::string& unreadable) {
    if (const auto at = JsonTooDeepAt(text))
        throw TJsonRefused("JSON trop imbriqué (plus de " + std::to_string(kJsonMaxDepth) +
                           " niveaux, à l'octet " + std::to_string(*at) + ")");
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // A non-empty unreadable message replaces every parse error, truncation included.
        if (!unreadable.empty()) throw TJsonRefused(unreadable);
        // The end of the text reached inside a value: a text cut short.
        if (e.byte > text.size() && !truncated.empty()) throw TJsonRefused(truncated);
        throw TJsonRefused("JSON illisible à l'octet " + std::to_string(e.byte));
    } catch (const nlohmann::json::exception&) {
        if (!unreadable.empty()) throw TJsonRefused(unreadable);
        // A number beyond the double range, such as 1e309.
        throw TJsonRefused("JSON illisible : un nombre dépasse les limites d'un double");
    }
}
