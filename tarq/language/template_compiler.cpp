// The template compiler. A recursive descent over the template text that lays fields out as it
// meets them: flags first, each a presence word, its parameters and their set words; then the
// main part's keywords and parameters; then the trailer. Nothing is padded.
#include "language/template_compiler.h"

#include <cctype>
#include <climits>

namespace tarq {

namespace {

// Compiles a template in one pass and gives fields their byte offsets as soon as their item has
// been read, so template order is block order. Run sends a '/' to Flag and the rest to MainItem,
// which recurses into brackets and tells keywords from main parameters. Flag and Keyword read
// parameters through Group and then call LayOutSwitch, while MainParameter lays out its own
// fields; both paths advance the shared offset_. Fail records a message and returns false, which
// passes straight up to CompileTemplate.
struct TypeName {
    const char* text;
    ParameterType type;
};

// Type words must match in exact case, unlike names: varname is an unknown type.
constexpr TypeName kTypes[] = {
    {"number", ParameterType::kNumber}, {"string", ParameterType::kString}, {"name", ParameterType::kName},
    {"varName", ParameterType::kVarName}, {"wave", ParameterType::kWave},
};

constexpr int kHandleBytes = 8;
constexpr int kDoubleBytes = 8;

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    return true;
}

// The cast matters: isalpha is undefined for the negative values a plain char may hold.
bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const TypeName* LookUpType(std::string_view word) {
    for (const TypeName& type : kTypes)
        if (word == type.text) return &type;
    return nullptr;
}

// The pointer goes into the vector, so it holds until the vector changes. Null when no name
// matches.
template <typename T>
const T* FindByName(const std::vector<T>& items, std::string_view name) {
    for (const T& item : items)
        if (EqualNoCase(item.name, name)) return &item;
    return nullptr;
}

class Compiler {
public:
    // The text is viewed and the layout is written in place, so both must outlive the compiler.
    Compiler(std::string_view text, TemplateLayout* layout) : text_(text), layout_(*layout) {}

    // False with problem() set when the template is malformed.
    bool Run() {
        SkipSpace();
        if (!ReadWord(&layout_.operationName)) return Fail(pos_, "the template does not begin with an operation name");
        // Turns true at the first item that is no flag, even a comma, and stays true. Flags
        // therefore fill the front of the block.
        bool inMainPart = false;
        for (;;) {
            SkipSpace();
            if (AtEnd()) break;
            if (Peek() == '/') {
                if (inMainPart) return Fail(pos_, "a flag must come before the keywords and parameters");
                if (!Flag()) return false;
            } else {
                inMainPart = true;
                if (!MainItem(false)) return false;
            }
        }
        // The trailer's two words close the block. For "Op /Q" the flag's presence word is at 0,
        // the trailer at 4 and the size is 12.
        layout_.trailerOffset = static_cast<int>(offset_);
        offset_ += kTrailerWords * kWordBytes;
        // offset_ has 64 bits, so it can pass INT_MAX and be caught here. Offsets only grow, so
        // this one check covers the narrowed ones stored earlier.
        if (offset_ > INT_MAX) return Fail(text_.size(), "the parameter block would be too large");
        layout_.size = static_cast<int>(offset_);
        return true;
    }

    const std::string& problem() const { return problem_; }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end is no letter, digit or symbol of the grammar, so loops such as ReadWord
    // stop there without their own bounds check.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void SkipSpace() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // Turns a zero-based position into a one-based column. Returning false lets callers report and
    // leave in one statement.
    bool Fail(std::size_t at, const std::string& message) {
        problem_ = message + " at column " + std::to_string(at + 1);
        return false;
    }

    // On failure neither the position nor *word changes, so the caller can report the place where
    // the word was due.
    bool ReadWord(std::string* word) {
        if (!IsWordStart(Peek())) return false;
        const std::size_t start = pos_;
        while (IsWordChar(Peek())) ++pos_;
        *word = std::string(text_.substr(start, pos_ - start));
        return true;
    }

    // Reserves four bytes and returns where they start: at offset 8 it returns 8 and leaves
    // offset_ at 12.
    int TakeWord() {
        const std::int64_t at = offset_;
        offset_ += kWordBytes;
        return static_cast<int>(at);
    }

    // "/NAME" or "/NAME=group".
    bool Flag() {
        const std::size_t at = pos_++;
        SwitchLayout flag;
        flag.kind = SwitchKind::kFlag;
        if (!ReadWord(&flag.name)) return Fail(pos_, "a flag name must follow '/'");
        if (layout_.FindFlag(flag.name)) return Fail(at, "the flag /" + flag.name + " appears twice");
        // The '=' must touch the flag's name. In "/N =number:x" the flag ends at N and the '=' is
        // then refused as unexpected; a keyword does allow space there.
        if (Peek() == '=') {
            ++pos_;
            if (!Group(&flag.parameters, &flag.group)) return false;
        }
        // The offsets must be set before the flag is moved into the list, and after its group is
        // read, when its parameters are known.
        LayOutSwitch(&flag);
        layout_.flags.push_back(std::move(flag));
        return true;
    }

    // The parameters after a flag's or a keyword's '=': one parameter, "{...}" or "[...]".
    bool Group(std::vector<ParameterLayout>* parameters, char* group) {
        SkipSpace();
        const std::size_t at = pos_;
        if (Peek() == '{' || Peek() == '[') {
            const char opener = text_[pos_++];
            *group = opener;
            // Parameters directly inside "[...]" are optional, and those directly inside "{...}"
            // are required.
            if (!GroupBody(opener, at, opener == '[', parameters)) return false;
        } else {
            // A single parameter without brackets is required, and the group character keeps its
            // '\0'.
            parameters->emplace_back();
            if (!Parameter(false, false, &parameters->back())) return false;
        }
        // Catches groups such as {} and {,}, which are well closed but hold nothing.
        if (parameters->empty()) return Fail(at, "a group must hold at least one parameter");
        return true;
    }

    // Reads up to the closer; the opener is already behind. Nested brackets append to the same
    // list, so {number:a, [number:b]} gives a flat list with a required and b optional.
    bool GroupBody(char opener, std::size_t openedAt, bool optional, std::vector<ParameterLayout>* parameters) {
        const char closer = opener == '{' ? '}' : ']';
        for (;;) {
            SkipSpace();
            const char c = Peek();
            if (AtEnd()) return Unclosed(opener, openedAt);
            if (c == closer) {
                ++pos_;
                return true;
            }
            // Commas are skipped wherever they stand, so parameters may also be separated by space
            // alone.
            if (c == ',') {
                ++pos_;
            } else if (c == '[') {
                const std::size_t at = pos_++;
                if (!GroupBody('[', at, true, parameters)) return false;
            } else if (c == ']' || c == '}') {
                // The right closer was handled above, so this one is the wrong kind, as in
                // {number:a]. The message points at the opener.
                return Unclosed(opener, openedAt);
            } else if (IsWordStart(c)) {
                // Parameter fills the new element in place and does not touch this vector, so the
                // pointer stays good.
                parameters->emplace_back();
                if (!Parameter(optional, false, &parameters->back())) return false;
            } else {
                return Unexpected();
            }
        }
    }

    // "type:name", or "type[N]:name" where a repeat is allowed.
    bool Parameter(bool optional, bool repeatAllowed, ParameterLayout* parameter) {
        const std::size_t at = pos_;
        std::string word;
        if (!ReadWord(&word)) return Fail(at, "a parameter type must come here");
        const TypeName* type = LookUpType(word);
        if (!type) return Fail(at, "unknown parameter type \"" + word + "\"");
        parameter->type = type->type;
        parameter->optional = optional;
        if (Peek() == '[') {
            // LayOutSwitch reserves one value and one set word per parameter, so a repeat inside a
            // group would have no room.
            if (!repeatAllowed) return Fail(at, "a repeated parameter may only stand in the main part");
            if (!RepeatCount(&parameter->count)) return false;
        }
        // No space is skipped around the colon: "number : x" fails here.
        if (Peek() != ':') return Fail(pos_, "':' and a parameter name must follow the type \"" + word + "\"");
        ++pos_;
        if (!ReadWord(&parameter->name)) return Fail(pos_, "a parameter name must follow \"" + word + ":\"");
        // Names are unique across the whole template, case aside, so FindParameter can have no
        // more than one match.
        for (const std::string& seen : parameterNames_)
            if (EqualNoCase(seen, parameter->name))
                return Fail(at, "the parameter name \"" + parameter->name + "\" appears twice");
        parameterNames_.push_back(parameter->name);
        return true;
    }

    // "[N]" right after a type, with N from 1 to kMaxRepeat.
    bool RepeatCount(int* count) {
        const std::size_t at = pos_++;
        std::int64_t value = 0;
        std::size_t digits = 0;
        // Digits are still consumed once the value passes the limit but no longer added, which
        // prevents overflow: [99999] stops at 999 and is refused below.
        for (; IsDigit(Peek()); ++pos_, ++digits)
            if (value <= kMaxRepeat) value = value * 10 + (Peek() - '0');
        if (digits == 0 || Peek() != ']') return Fail(at, "a repeat count must be written [N]");
        ++pos_;
        if (value < 1 || value > kMaxRepeat)
            return Fail(at, "a repeat count must be from 1 to " + std::to_string(kMaxRepeat));
        *count = static_cast<int>(value);
        return true;
    }

    // One keyword, one parameter, a comma, or an optional part of the main part.
    bool MainItem(bool optional) {
        const char c = Peek();
        if (c == ',') {
            ++pos_;
            return true;
        }
        if (c == '[') {
            const std::size_t openedAt = pos_++;
            for (;;) {
                SkipSpace();
                if (AtEnd()) return Unclosed('[', openedAt);
                if (Peek() == ']') {
                    ++pos_;
                    return true;
                }
                // Everything inside the brackets is read as optional. That marks main parameters;
                // a keyword takes no note of it, as its own group decides.
                if (!MainItem(true)) return false;
            }
        }
        if (c == ']' || c == '}') return Unopened(c);
        if (c == '/') return Fail(pos_, "a flag must come before the keywords and parameters");
        if (!IsWordStart(c)) return Unexpected();

        const std::size_t at = pos_;
        std::string word;
        ReadWord(&word);
        const std::size_t afterWord = pos_;
        // Looks past space for an '=' and goes back if there is none, so the tests below see the
        // character right after the word. As '=' is tested first, even a type word can name a
        // keyword.
        SkipSpace();
        if (Peek() == '=') return Keyword(at, word, true);
        pos_ = afterWord;
        // A digit after '[' means a repeat, as in wave[100]:waves. Otherwise the bracket opens an
        // optional part, as in killio[number:x].
        const bool repeated = Peek() == '[' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]);
        // A bare type word is a parameter whose colon is missing, not a keyword.
        if (Peek() == ':' || repeated || LookUpType(word)) {
            // Goes back to the start of the word because Parameter reads the type itself.
            pos_ = at;
            return MainParameter(optional);
        }
        return Keyword(at, word, false);
    }

    // Lays out one presence word, then all values, then all set words. With wave[100]:waves at
    // offset 8, presence is at 8, the values start at 12, the set words at 812, and the next field
    // at 1212.
    bool MainParameter(bool optional) {
        ParameterLayout parameter;
        if (!Parameter(optional, true, &parameter)) return false;
        parameter.presenceOffset = TakeWord();
        parameter.valueOffset = static_cast<int>(offset_);
        offset_ += static_cast<std::int64_t>(parameter.count) * ValueBytes(parameter.type);
        parameter.setOffset = static_cast<int>(offset_);
        offset_ += static_cast<std::int64_t>(parameter.count) * kWordBytes;
        layout_.parameters.push_back(std::move(parameter));
        return true;
    }

    // "word" or "word=group"; the name is already read, and `hasGroup` says an '=' follows.
    bool Keyword(std::size_t at, const std::string& name, bool hasGroup) {
        SwitchLayout keyword;
        keyword.kind = SwitchKind::kKeyword;
        keyword.name = name;
        if (layout_.FindKeyword(name)) return Fail(at, "the keyword " + name + " appears twice");
        if (hasGroup) {
            // MainItem left the position on the '=', which is stepped over here.
            ++pos_;
            if (!Group(&keyword.parameters, &keyword.group)) return false;
        }
        LayOutSwitch(&keyword);
        layout_.keywords.push_back(std::move(keyword));
        return true;
    }

    // Presence word, the values of every parameter, then one set word per parameter.
    void LayOutSwitch(SwitchLayout* item) {
        // The parameters share this one presence word. With /N=number:maxChars at offset 0,
        // presence is at 0, the value at 4, the set word at 12, and the next field at 16.
        item->presenceOffset = TakeWord();
        for (ParameterLayout& parameter : item->parameters) {
            parameter.presenceOffset = item->presenceOffset;
            parameter.valueOffset = static_cast<int>(offset_);
            offset_ += ValueBytes(parameter.type);
        }
        // A second loop is needed because set words follow all the values; merging the loops would
        // interleave them.
        for (ParameterLayout& parameter : item->parameters) parameter.setOffset = TakeWord();
    }

    bool Unclosed(char opener, std::size_t at) {
        return Fail(at, std::string("'") + opener + "' is not closed by '" + (opener == '{' ? '}' : ']') + "'");
    }
    bool Unopened(char closer) {
        return Fail(pos_, std::string("'") + closer + "' closes no '" + (closer == '}' ? '{' : '[') + "'");
    }
    bool Unexpected() { return Fail(pos_, std::string("unexpected '") + Peek() + "'"); }

    std::string_view text_;
    TemplateLayout& layout_;
    std::size_t pos_ = 0;
    std::int64_t offset_ = 0;
    std::vector<std::string> parameterNames_;  // every parameter so far, groups still being read too
    std::string problem_;
};

}  // namespace

const char* ParameterTypeName(ParameterType type) {
    for (const TypeName& name : kTypes)
        if (name.type == type) return name.text;
    return "?";
}

// Names and variable names take their full buffer inside the block, while strings and waves take a
// handle.
int ValueBytes(ParameterType type) {
    switch (type) {
        case ParameterType::kNumber: return kDoubleBytes;
        case ParameterType::kString: return kHandleBytes;
        case ParameterType::kName: return kNameBytes;
        case ParameterType::kVarName: return kNameBytes;
        case ParameterType::kWave: return kHandleBytes;
    }
    return 0;
}

const FlagLayout* TemplateLayout::FindFlag(std::string_view name) const { return FindByName(flags, name); }

const KeywordLayout* TemplateLayout::FindKeyword(std::string_view name) const { return FindByName(keywords, name); }

// Searches flags, then keywords, then the main part. The pointer goes into this layout and lasts
// as long as its lists are unchanged.
const ParameterLayout* TemplateLayout::FindParameter(std::string_view name) const {
    for (const std::vector<SwitchLayout>* switches : {&flags, &keywords})
        for (const SwitchLayout& item : *switches)
            if (const ParameterLayout* parameter = FindByName(item.parameters, name)) return parameter;
    return FindByName(parameters, name);
}

// The layout is cleared first, so entries from an earlier template cannot count as duplicates.
// `layout` must not be null, but `problem` may be.
int CompileTemplate(std::string_view text, TemplateLayout* layout, std::string* problem) {
    *layout = TemplateLayout{};
    Compiler compiler(text, layout);
    if (compiler.Run()) return 0;
    if (problem) *problem = compiler.problem();
    return kTemplateRefused;
}

}  // namespace tarq
