#include "CharacterFile.h"

#include "FileIo.h"
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <optional>

namespace corvane {

namespace {

// Character files are a few hundred bytes; anything near this is no character file.
constexpr uint64_t kMaxCharacterFileSize = uint64_t(1) << 20;
// The calls a character file makes are short; a longer argument list is none of them.
constexpr size_t kMaxCallLength = 4096;

bool IsCharacterCall(const std::string& function) {
    return function == "setmodel" || function == "setmodelfromarray" || function == "attach" ||
           function == "attachhead";
}

// The script without its comments (// to the line's end, /* to */), strings kept whole.
std::string WithoutComments(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            const size_t end = text.find('"', i + 1);
            const size_t stop = end == std::string::npos ? text.size() : end + 1;
            out.append(text, i, stop - i);
            i = stop - 1;
        } else if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            // Its line ends stay, so that lines are counted as the file has them.
            out.append(std::count(text.begin() + i,
                                  end == std::string::npos ? text.end() : text.begin() + end, '\n'),
                       '\n');
            if (end == std::string::npos) break;
            i = end + 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct Call {
    std::string function;          // lower-cased, without its "path\file::" part
    std::vector<std::string> args; // each argument's text, blanks trimmed
    size_t at = 0;                 // where the function's name starts in the script
};

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The calls of the script that put a character together: a name, then its arguments in
// parentheses (a nested call is an argument's text).
std::vector<Call> Calls(const std::string& script) {
    std::vector<Call> calls;
    // Scanning goes on after each call read (its arguments are no calls of the script's), so
    // that every character is looked at a bounded number of times.
    for (size_t open = script.find('('); open != std::string::npos; open = script.find('(', open + 1)) {
        size_t start = open;
        while (start > 0 &&
               (std::isalnum(static_cast<unsigned char>(script[start - 1])) || script[start - 1] == '_'))
            --start;
        if (start == open) continue;
        Call call{AsciiLowercase(script.substr(start, open - start)), {}, start};
        if (!IsCharacterCall(call.function)) continue;
        int depth = 0;
        bool inString = false;
        std::string arg;
        size_t i = open + 1;
        const size_t end = std::min(script.size(), open + kMaxCallLength);
        for (; i < end; ++i) {
            const char c = script[i];
            if (inString) {
                inString = c != '"';
            } else if (c == '"') {
                inString = true;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && depth-- == 0) {
                break;
            } else if (c == ',' && depth == 0) {
                call.args.push_back(Trimmed(arg));
                arg.clear();
                continue;
            }
            arg += c;
        }
        if (i == end) { // a call left open, or too long to be one of the script's
            open = end - 1;
            continue;
        }
        if (!Trimmed(arg).empty() || !call.args.empty()) call.args.push_back(Trimmed(arg));
        calls.push_back(std::move(call));
        open = i;
    }
    return calls;
}

// "self.<field> = "<text>";": a field of the character set to a string in one of the script's
// functions (its bodies counted from 1 in the script's order), at a place of the script.
struct FieldValue {
    size_t at;
    int function;
    std::string field; // lower-cased: the games' scripts ignore letter case
    std::string value;
};

// Which function body each place of the script lies in (0: between functions), as the places
// where each body starts.
std::vector<std::pair<size_t, int>> FunctionBodies(const std::string& script) {
    std::vector<std::pair<size_t, int>> starts{{0, 0}};
    int depth = 0, bodies = 0;
    bool inString = false;
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (inString) {
            inString = c != '"';
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            if (depth++ == 0) starts.emplace_back(i, ++bodies);
        } else if (c == '}' && depth > 0) {
            if (--depth == 0) starts.emplace_back(i + 1, 0);
        }
    }
    return starts;
}

int FunctionAt(const std::vector<std::pair<size_t, int>>& bodies, size_t at) {
    auto after = std::upper_bound(bodies.begin(), bodies.end(), std::pair<size_t, int>{at, INT_MAX});
    return after == bodies.begin() ? 0 : std::prev(after)->second;
}

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Every "self.<field> = "<text>";" of the script.
std::vector<FieldValue> FieldValues(const std::string& script,
                                    const std::vector<std::pair<size_t, int>>& bodies) {
    std::vector<FieldValue> values;
    const std::string lower = AsciiLowercase(script);
    for (size_t at = lower.find("self."); at != std::string::npos; at = lower.find("self.", at + 5)) {
        if (at > 0 && (IsNameCharacter(script[at - 1]) || script[at - 1] == '.')) continue;
        size_t i = at + 5, nameEnd = i;
        while (nameEnd < script.size() && IsNameCharacter(script[nameEnd]))
            ++nameEnd;
        if (nameEnd == i) continue;
        i = script.find_first_not_of(" \t", nameEnd);
        if (i == std::string::npos || script[i] != '=' || script.compare(i, 2, "==") == 0) continue;
        i = script.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || script[i] != '"') continue;
        const size_t close = script.find('"', i + 1);
        if (close == std::string::npos) continue;
        const size_t semicolon = script.find_first_not_of(" \t", close + 1);
        if (semicolon == std::string::npos || script[semicolon] != ';') continue;
        values.push_back({at, FunctionAt(bodies, at), lower.substr(at + 5, nameEnd - at - 5),
                          script.substr(i + 1, close - i - 1)});
    }
    return values;
}

// "self.hatModel" names the field "hatmodel"; nothing when the argument is no field of self.
std::optional<std::string> FieldOf(const std::string& arg) {
    const std::string lower = AsciiLowercase(arg);
    if (lower.rfind("self.", 0) != 0 || lower.size() == 5) return std::nullopt;
    for (size_t i = 5; i < lower.size(); ++i)
        if (!IsNameCharacter(lower[i])) return std::nullopt;
    return lower.substr(5);
}

// The text of a string literal argument; nothing when the argument is no string.
std::optional<std::string> StringOf(const std::string& arg) {
    if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"') return std::nullopt;
    return arg.substr(1, arg.size() - 2);
}

// "xmodelalias\alias_usmc_heads::main()" names the alias list alias_usmc_heads.
std::optional<std::string> AliasListOf(const std::string& arg) {
    const std::string lower = AsciiLowercase(arg);
    const size_t at = lower.find("xmodelalias");
    const size_t colons = lower.find("::", at);
    if (at == std::string::npos || colons == std::string::npos) return std::nullopt;
    const size_t start = at + std::string("xmodelalias").size();
    if (start >= colons || (arg[start] != '\\' && arg[start] != '/')) return std::nullopt;
    return arg.substr(start + 1, colons - start - 1);
}

class CharacterReader {
  public:
    explicit CharacterReader(const std::string& path) : path_(path) {
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        raw_ = folder + "/..";
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (AsciiLowercase(name).ends_with(".gsc")) name.resize(name.size() - 4);
        models_.name = name;
    }

    Result<CharacterModels> Read() {
        auto bytes = ReadFileBytes(ResolveAssetPath(path_), kMaxCharacterFileSize);
        if (!bytes) return Fail(Printable("Cannot read the character file " + path_ + ": " + bytes.error()));
        script_ = WithoutComments(std::string(bytes->begin(), bytes->end()));
        bodies_ = FunctionBodies(script_);
        fields_ = FieldValues(script_, bodies_);
        for (const Call& call : Calls(script_))
            if (Status taken = Take(call); !taken) return Fail(taken.error());
        if (models_.body.empty())
            return Fail(Printable("The character file " + path_ + " sets no body (setModel)."));
        return models_;
    }

  private:
    Status Take(const Call& call) {
        if (call.args.empty()) return {};
        if (call.function == "setmodel") {
            auto name = Resolved(call, 0);
            if (!name) return Unresolved(call, "the body");
            return Descriptor(*name, models_.body);
        }
        if (call.function == "setmodelfromarray") {
            auto alias = AliasListOf(call.args[0]);
            if (!alias) return Unresolved(call, "the body");
            auto name = FirstOfAliasList(*alias, "body");
            if (!name) return Fail(name.error());
            return Descriptor(*name, models_.body);
        }
        if (call.function == "attach") {
            auto name = Resolved(call, 0);
            if (!name) return Unresolved(call, "a part");
            Attachment attachment;
            if (call.args.size() > 1) {
                auto tag = Resolved(call, 1);
                if (!tag) return Unresolved(call, "the tag of " + *name);
                attachment.tag = *tag;
            }
            if (Status found = Descriptor(*name, attachment.descriptor); !found) return found;
            models_.attachments.push_back(std::move(attachment));
            return {};
        }
        if (call.function == "attachhead") {
            std::optional<std::string> alias =
                call.args.size() > 1 ? AliasListOf(call.args[1]) : std::nullopt;
            if (!alias) alias = Resolved(call, 0);
            if (!alias) return Unresolved(call, "the head");
            auto name = FirstOfAliasList(*alias, "head");
            if (!name) return Fail(name.error());
            Attachment attachment;
            if (Status found = Descriptor(*name, attachment.descriptor); !found) return found;
            models_.attachments.push_back(std::move(attachment));
        }
        return {};
    }

    // A call's argument as a string: a string literal, or a field of the character that its
    // function set to one earlier ("self.hatModel = "helmet";" then "attach(self.hatModel)").
    std::optional<std::string> Resolved(const Call& call, size_t arg) const {
        if (auto text = StringOf(call.args[arg])) return text;
        auto field = FieldOf(call.args[arg]);
        if (!field) return std::nullopt;
        const int function = FunctionAt(bodies_, call.at);
        const FieldValue* last = nullptr;
        for (const FieldValue& value : fields_)
            if (value.at < call.at && value.function == function && value.field == *field) last = &value;
        if (!last) return std::nullopt;
        return last->value;
    }

    // A model the script sets or attaches in a way the reader does not follow (a call, a
    // variable of another file, a condition): said with its line, never left out silently.
    Status Unresolved(const Call& call, const std::string& what) {
        const long line = 1 + std::count(script_.begin(), script_.begin() + static_cast<long>(call.at), '\n');
        std::string text = call.function;
        for (size_t i = 0; i < call.args.size(); ++i)
            text += (i ? ", " : "(") + OneLine(call.args[i]);
        text += ")";
        models_.notes.push_back("The character file " + path_ + ", line " + std::to_string(line) + ": " +
                                what + " is not read from " + text +
                                " (only strings and fields set to one earlier in the "
                                "function are); it is left out.");
        return {};
    }

    // The descriptor path of a model the script names.
    Status Descriptor(const std::string& model, std::string& descriptor) {
        if (!IsPlainFileName(model))
            return Fail(Printable("The character file " + path_ + " names the model \"" + OneLine(model) +
                                  "\", which is not a file name."));
        descriptor = raw_ + "/xmodel/" + model;
        if (!AssetExists(descriptor))
            return Fail(Printable("The character file " + path_ + " names the model " + model + ", which " +
                                  descriptor + " does not hold."));
        return {};
    }

    // The first model of the alias list, said so in a note.
    Result<std::string> FirstOfAliasList(const std::string& alias, const char* part) {
        if (!IsPlainFileName(alias))
            return Fail(Printable("The character file " + path_ + " names the alias list \"" +
                                  OneLine(alias) + "\", which is not a file name."));
        const std::string listPath = raw_ + "/xmodelalias/" + alias + ".gsc";
        auto bytes = ReadFileBytes(ResolveAssetPath(listPath), kMaxCharacterFileSize);
        if (!bytes) return Fail(Printable("Cannot read the alias list " + listPath + ": " + bytes.error()));
        const std::string script = WithoutComments(std::string(bytes->begin(), bytes->end()));
        // Entries are "a[<index>] = "<model>";": the lowest index is the first.
        long lowest = LONG_MAX;
        std::string first;
        size_t count = 0;
        for (size_t open = script.find('['); open != std::string::npos; open = script.find('[', open + 1)) {
            char* end = nullptr;
            const long index = std::strtol(script.c_str() + open + 1, &end, 10);
            if (end == script.c_str() + open + 1) continue;
            size_t at = script.find_first_not_of(" \t", end - script.c_str());
            if (at == std::string::npos || script[at] != ']') continue;
            at = script.find_first_not_of(" \t", at + 1);
            if (at == std::string::npos || script[at] != '=') continue;
            at = script.find_first_not_of(" \t", at + 1);
            if (at == std::string::npos || script[at] != '"') continue;
            const size_t close = script.find('"', at + 1);
            if (close == std::string::npos) break;
            ++count;
            if (index < lowest) {
                lowest = index;
                first = script.substr(at + 1, close - at - 1);
            }
        }
        if (count == 0) return Fail(Printable("The alias list " + listPath + " names no model."));
        models_.notes.push_back("The " + std::string(part) + " of " + models_.name + " is " + OneLine(first) +
                                ", the first of the alias list " + alias + " (" + std::to_string(count) +
                                (count == 1 ? " model)." : " models)."));
        return first;
    }

    std::string path_;
    std::string script_;
    std::vector<std::pair<size_t, int>> bodies_;
    std::vector<FieldValue> fields_;
    std::string raw_;
    CharacterModels models_;
};

} // namespace

Result<CharacterModels> ReadCharacterFile(const std::string& path) {
    return CharacterReader(path).Read();
}

} // namespace corvane
