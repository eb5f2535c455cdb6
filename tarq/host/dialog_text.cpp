// Dialogs as text, and the answer language in which a script or the user plays the dialog's user.
#include <cstdio>
#include <cstdlib>

#include "dialog_desk.h"

namespace tarq {

// Turns answer commands into DialogAnswer values and back, and renders a dialog view as lines of
// text. ParseDialogAnswer and DescribeDialogAnswer both walk the table kForms, so a command and
// its value stay in step; the help text below is separate and neither of them reads it.
// DialogLines writes the title line and hands each control to ControlLine, which leaves the
// wording of buttons to ButtonBody. Nothing here keeps state between calls.
const char* const kDialogAnswerForms =
    "click ITEM          click a button or check box\n"
    "choose ITEM \"TEXT\"  open a combo box and click the entry TEXT in its list\n"
    "arrow ITEM \"TEXT\"   step a closed combo box to the entry TEXT with the arrow keys\n"
    "type ITEM \"TEXT\"    select an edit field's text and type TEXT over it\n"
    "ok                  press Enter\n"
    "cancel              press Escape\n"
    "close               click the dialog's close box\n"
    "alt                 hold Alt down while the next dialog opens";

namespace {

struct Form {
    const char* word;
    DialogAnswer::Kind kind;
    // When set, an item number must follow the word; it is read before the text.
    bool item;
    bool text;
};
// A kind needs a row here: without one its word is refused as unknown and DescribeDialogAnswer
// gives an empty string for it.
constexpr Form kForms[] = {
    {"click", DialogAnswer::Kind::kClick, true, false},  {"choose", DialogAnswer::Kind::kChoose, true, true},
    {"arrow", DialogAnswer::Kind::kArrow, true, true},   {"type", DialogAnswer::Kind::kType, true, true},
    {"ok", DialogAnswer::Kind::kOk, false, false},       {"cancel", DialogAnswer::Kind::kCancel, false, false},
    {"close", DialogAnswer::Kind::kClose, false, false}, {"alt", DialogAnswer::Kind::kAlt, false, false},
};

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // In blank text both searches find nothing, and a substr starting at npos would throw.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A text in double quotes (with \" and \\ inside), or the rest of the line as it stands.
bool ParseText(const std::string& rest, std::string* text, std::string* problem) {
    // Unquoted text is taken literally, so backslashes in it are kept and need no doubling.
    if (rest.empty() || rest[0] != '"') {
        *text = rest;
        return true;
    }
    text->clear();
    for (std::size_t i = 1; i < rest.size(); ++i) {
        // Tested before the closing quote, so that \" adds a quote instead of ending the text:
        // "a\"b" gives a"b. A backslash before another character is dropped and that character
        // kept.
        if (rest[i] == '\\' && i + 1 < rest.size()) {
            *text += rest[++i];
        } else if (rest[i] == '"') {
            if (!Trimmed(rest.substr(i + 1)).empty()) {
                *problem = "unexpected words after the quoted text";
                return false;
            }
            return true;
        } else {
            *text += rest[i];
        }
    }
    *problem = "the quoted text has no closing quote";
    return false;
}

std::string Quote(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        // Escapes just the two characters that ParseText needs escaped, so a described text parses
        // back unchanged.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ButtonBody(const DesktopDialogControl& control) {
    const std::string text = control.text;
    // The button type is a number in the low bits of the style, not a set of flags, so the other
    // style bits must be masked off before comparing. Push buttons and other types not listed end
    // up in the default case.
    switch (control.style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: {
            const char* mark = control.check == BST_CHECKED ? "[x] " : control.check == BST_INDETERMINATE ? "[-] " : "[ ] ";
            return std::string("check   ") + mark + text;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return std::string("radio   ") + (control.check == BST_CHECKED ? "(*) " : "( ) ") + text;
        case BS_GROUPBOX:
            return "group   " + text;
        default:
            return "button  <" + text + ">";
    }
}

std::string ControlLine(const DesktopDialogControl& control) {
    const std::string kind = control.className;
    std::string body;
    if (kind == "Button") {
        body = ButtonBody(control);
    } else if (kind == "ComboBox") {
        // A negative selection means that no entry is chosen. With COM2 chosen of two entries this
        // gives: combo   COM2 v  [COM1|COM2].
        body = "combo   " + (control.selection >= 0 ? std::string(control.text) : std::string("(none)")) + " v  [";
        for (int i = 0; i < control.entryCount; ++i) body += (i ? "|" : "") + std::string(control.entries[i]);
        body += "]";
    } else if (kind == "Edit") {
        body = "edit    " + Quote(control.text);
    } else {
        body = "label   " + std::string(control.text);
    }
    char number[16];
    std::snprintf(number, sizeof number, "%4d", control.id);
    // A focused OK button with id 7 becomes "*   7  button  <OK>"; the star takes the place of a
    // blank, so the columns stay aligned.
    std::string line = std::string(control.focused ? "*" : " ") + number + "  " + body;
    if (!control.visible) line += "  (hidden)";
    if (!control.enabled) line += "  (disabled)";
    return line;
}

}  // namespace

bool ParseDialogAnswer(const std::string& words, DialogAnswer* answer, std::string* problem) {
    const std::string line = Trimmed(words);
    const auto end = line.find_first_of(" \t");
    const std::string word = line.substr(0, end);
    std::string rest = end == std::string::npos ? std::string() : Trimmed(line.substr(end));
    for (const Form& form : kForms) {
        if (word != form.word) continue;
        *answer = {form.kind, 0, {}};
        if (form.item) {
            char* after = nullptr;
            const long item = std::strtol(rest.c_str(), &after, 10);
            // Refuses a missing number, one with characters stuck to it such as 7x, and one
            // outside 0 to 65535. A number too large for long is clamped by strtol to its limit
            // and so fails the range test too.
            if (after == rest.c_str() || (*after != '\0' && *after != ' ' && *after != '\t') || item < 0 || item > 0xFFFF) {
                *problem = word + " needs an item number";
                return false;
            }
            answer->item = static_cast<int>(item);
            rest = Trimmed(after);
        }
        if (form.text) {
            // Typing nothing is a valid answer that empties the field, so "type 5" passes. The
            // other forms need some text, though an explicit "" counts as given.
            if (rest.empty() && form.kind != DialogAnswer::Kind::kType) {
                *problem = word + " needs the entry's text";
                return false;
            }
            return ParseText(rest, &answer->text, problem);
        }
        if (!rest.empty()) {
            *problem = "unexpected words after " + word;
            return false;
        }
        return true;
    }
    *problem = word.empty() ? "no answer given" : "unknown answer " + word;
    return false;
}

std::string DescribeDialogAnswer(const DialogAnswer& answer) {
    for (const Form& form : kForms) {
        if (form.kind != answer.kind) continue;
        std::string text = form.word;
        if (form.item) text += " " + std::to_string(answer.item);
        if (form.text) text += " " + Quote(answer.text);
        return text;
    }
    return {};
}

std::vector<std::string> DialogLines(const DesktopDialogView& view) {
    const RECT& r = view.rect;
    // Width and height are differences of the edges: left 100, top 50, right 420, bottom 250 reads
    // "at 100,50 size 320x200".
    std::vector<std::string> lines = {"dialog \"" + std::string(view.caption) + "\" at " + std::to_string(r.left) + "," +
                                      std::to_string(r.top) + " size " + std::to_string(r.right - r.left) + "x" +
                                      std::to_string(r.bottom - r.top)};
    for (int i = 0; i < view.controlCount; ++i) lines.push_back(ControlLine(view.controls[i]));
    return lines;
}

}  // namespace tarq
