/*
 * Turns tagged text into runs of uniform style in three steps: ReadTag recognises one tag,
 * Tokenize splits the text and pairs the tags, and Parse keeps a stack of open styles while it
 * emits runs. Tags that are malformed, unknown or unpaired come out of Parse as ordinary
 * characters. Tokens only view the input, which must outlive them, while runs hold their own
 * copies of the text.
 */
#include "engine/ui/rich_text.h"

#include <charconv>
#include <optional>

namespace qs::ui {
namespace {

enum class Kind { Text, Open, Close };

struct Token {
    Kind kind;
    std::string_view source;  // the characters as written
    std::string_view name;    // tag name for Open and Close
    Color color{};            // <color=…>
    float size = 0;           // <size=…>
    // Set on both tags of a matched pair.
    bool honoured = false;
};

// Reads a tag starting at text[0] == '<'; nothing when it is not a well-formed known tag.
std::optional<Token> ReadTag(std::string_view text) {
    std::size_t end = text.find('>');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view body = text.substr(1, end - 1);
    // Another opening bracket before the closing one means this one is literal; the scan goes on
    // and can still find the tag that starts later.
    if (body.find('<') != std::string_view::npos) return std::nullopt;
    Token t{Kind::Open, text.substr(0, end + 1), {}};
    if (!body.empty() && body.front() == '/') {
        t.kind = Kind::Close;
        t.name = body.substr(1);
        if (t.name == "color" || t.name == "b" || t.name == "i" || t.name == "size") return t;
        return std::nullopt;
    }
    std::size_t eq = body.find('=');
    t.name = body.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? std::string_view{} : body.substr(eq + 1);
    if ((t.name == "b" || t.name == "i") && eq == std::string_view::npos) return t;
    if (t.name == "color" && eq != std::string_view::npos) {
        auto c = ParseColor(value);
        if (!c) return std::nullopt;
        t.color = *c;
        return t;
    }
    if (t.name == "size" && eq != std::string_view::npos) {
        int v = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // The whole value must be a positive integer, so 12px, 0 and -3 all leave the tag as text.
        if (ec != std::errc{} || p != value.data() + value.size() || v <= 0) return std::nullopt;
        t.size = static_cast<float>(v);
        return t;
    }
    return std::nullopt;
}

std::vector<Token> Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t textStart = 0;
    auto flush = [&](std::size_t upTo) {
        if (upTo > textStart) tokens.push_back({Kind::Text, text.substr(textStart, upTo - textStart), {}});
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') continue;
        auto tag = ReadTag(text.substr(i));
        if (!tag) continue;
        flush(i);
        tokens.push_back(*tag);
        // The loop's own increment supplies the last step past the tag.
        i += tag->source.size() - 1;
        textStart = i + 1;
    }
    flush(text.size());

    // Pair closing tags with the innermost open tag of the same name; the rest stay literal.
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Kind::Open) open.push_back(i);
        // Only the top of the stack is compared. An open b, an open i and then a closing b leave
        // all three literal, so honoured pairs are strictly nested.
        if (tokens[i].kind == Kind::Close && !open.empty() && tokens[open.back()].name == tokens[i].name) {
            tokens[open.back()].honoured = tokens[i].honoured = true;
            open.pop_back();
        }
    }
    return tokens;
}

}  // namespace

std::vector<TextRun> RichText::Parse(std::string_view text, Color base) {
    std::vector<TextRun> runs;
    std::vector<const Token*> styles;
    TextRun style{{}, base};
    // Rebuilt from the base through the stack, so inner tags override outer ones and closing a red
    // tag inside a blue one brings blue back.
    auto restyle = [&] {
        style = TextRun{{}, base};
        for (const Token* t : styles) {
            if (t->name == "color") style.color = t->color;
            if (t->name == "b") style.bold = true;
            if (t->name == "i") style.italic = true;
            if (t->name == "size") style.fontSize = t->size;
        }
    };
    auto append = [&](std::string_view s) {
        if (s.empty()) return;
        // The probe borrows the last run's text so that the comparison turns on style alone; a
        // literal tag thus joins the text around it in one run.
        TextRun probe = style;
        if (!runs.empty()) {
            TextRun& last = runs.back();
            probe.text = last.text;
            if (probe == last) {
                last.text.append(s);
                return;
            }
        }
        runs.push_back(style);
        runs.back().text.assign(s);
    };
    // The token list lives until the loop ends, which keeps the pointers in styles valid.
    for (const Token& t : Tokenize(text)) {
        if (t.kind == Kind::Text || !t.honoured) {
            append(t.source);
        } else if (t.kind == Kind::Open) {
            styles.push_back(&t);
            restyle();
        } else {
            styles.pop_back();  // pairing guarantees this closes the innermost open tag
            restyle();
        }
    }
    return runs;
}

// Keeps unpaired tags, as Parse shows them: a lone opening b between x and y stays in the result.
std::string RichText::Strip(std::string_view text) {
    std::string out;
    for (const TextRun& r : Parse(text, colors::WHITE)) out += r.text;
    return out;
}

// Drops each recognised tag, paired or not, so the same input gives xy.
std::string RichText::RemoveTags(std::string_view text) {
    std::string out;
    for (const Token& t : Tokenize(text))
        if (t.kind == Kind::Text) out += t.source;
    return out;
}

}  // namespace qs::ui
