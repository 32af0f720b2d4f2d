/*
 * Turns script text into a list of events and replays them into Input frame by frame. load reads a
 * size-limited file and hands it to parse, which gives each line to a LineParser that consumes
 * words from left to right and throws at the first one that does not fit. The player then walks
 * the list with an index that only moves forward, working out coordinates as it pushes. Pushed
 * events show in the Input getters after the next Input::beginFrame.
 */
#include "platform/input/InputScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/Screen.h"

namespace engine {

namespace {

// Fits a 32-bit long, with room for the frame + 1 that the player computes.
constexpr long kMaxFrame = 1000000000L;

// A cursor over one line. It keeps a reference to the file name and a view of the text, so both
// must outlive it.
class LineParser {
public:
    LineParser(const std::string& file, int line, std::string_view text) : file_(file), line_(line), text_(text) {}

    // Gives messages such as "input:3: expected a key name, got the end of the line". Being
    // noreturn, it lets callers go on as if the word were good.
    [[noreturn]] void fail(const std::string& expected, std::string_view got) const {
        std::string g = got.empty() ? "the end of the line" : "\"" + std::string(got) + "\"";
        throw InputScriptError(file_ + ":" + std::to_string(line_) + ": expected " + expected + ", got " + g);
    }

    // The next blank-separated word; empty at the end of the line.
    std::string_view next() {
        skipBlanks();
        std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ' ' && text_[pos_] != '\t') ++pos_;
        return text_.substr(start, pos_ - start);
    }
    std::string_view peek() {
        std::size_t save = pos_;
        std::string_view w = next();
        pos_ = save;
        return w;
    }
    // Everything after the one blank that follows the verb.
    std::string_view rest() {
        // Skips one blank and no more, so further leading blanks belong to the typed text: two
        // spaces after the verb type one space.
        if (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
        std::string_view r = text_.substr(pos_);
        pos_ = text_.size();
        return r;
    }
    void end(const std::string& after) {
        std::string_view w = next();
        if (!w.empty()) fail("the end of the line after " + after, w);
    }

    // strtof needs a terminated string, hence the copy. The end pointer check refuses "12px",
    // errno refuses values out of range such as "1e50", and isfinite refuses "inf" and "nan". out
    // is written only on success.
    static bool number(std::string_view w, float& out) {
        if (w.empty()) return false;
        std::string s(w);
        char* endp = nullptr;
        errno = 0;
        float v = std::strtof(s.c_str(), &endp);
        if (errno != 0 || endp != s.c_str() + s.size() || !std::isfinite(v)) return false;
        out = v;
        return true;
    }

    // "25%" becomes 0.25 with the fraction flag set, "25" stays 25 pixels. A lone "%" leaves an
    // empty number and is refused.
    static bool coord(std::string_view w, ScriptCoord& out) {
        bool pct = !w.empty() && w.back() == '%';
        float v = 0;
        if (!number(pct ? w.substr(0, w.size() - 1) : w, v)) return false;
        out = {pct ? v / 100.0f : v, pct};
        return true;
    }

    static bool isCoord(std::string_view w) {
        ScriptCoord c;
        return coord(w, c);
    }

    void position(ScriptEvent& e) {
        std::string_view wx = next();
        if (!coord(wx, e.x)) fail("an x coordinate (pixels, or a percentage such as 50%)", wx);
        std::string_view wy = next();
        if (!coord(wy, e.y)) fail("a y coordinate (pixels, or a percentage such as 25%)", wy);
        // Set only once both coordinates are read; the player keeps its last pointer position for
        // events without it.
        e.hasPosition = true;
    }

    void button(ScriptEvent& e) {
        std::string_view w = next();
        // No word leaves the event's default button, 0 (left).
        if (w.empty()) return;
        if (w == "left" || w == "0") e.button = 0;
        else if (w == "right" || w == "1") e.button = 1;
        else if (w == "middle" || w == "2") e.button = 2;
        else fail("a button (left, right or middle) or the end of the line", w);
    }

    KeyCode key() {
        std::string_view w = next();
        if (w.empty()) fail("a key name", w);
        KeyCode k = keyFromName(w);
        // The word "none" ends here as well, since keyFromName gives None for it.
        if (k == KeyCode::None)
            fail("a key name (a-z, 0-9, space, return, escape, backspace, tab, left, right, up, down, "
                 "leftcontrol, rightcontrol, leftshift, rightshift, leftalt, rightalt)",
                 w);
        return k;
    }

    std::string unescape(std::string_view s) const {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\') {
                out += s[i];
                continue;
            }
            if (i + 1 >= s.size()) fail("an escape (\\n, \\t, \\s or \\\\) after the backslash", "");
            char c = s[++i];
            // i already stands on the character after the backslash, so the pair is used up in one
            // pass; the error text steps back one to show both.
            if (c == 'n') out += '\n';
            else if (c == 't') out += '\t';
            else if (c == 's') out += ' ';
            else if (c == '\\') out += '\\';
            else fail("an escape (\\n, \\t, \\s or \\\\)", s.substr(i - 1, 2));
        }
        return out;
    }

private:
    void skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    const std::string& file_;
    int line_;
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

InputScript InputScript::parse(std::string_view text, const std::string& file) {
    InputScript script;
    long lastFrame = 1;
    int lineNo = 0;
    std::size_t start = 0;
    // start may equal the size, which gives a last empty line after a final newline. A last line
    // without a newline sets start to size + 1 and ends the loop: for "a\nb" it goes 0, 2, 4.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view raw = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        // Lets files with CRLF line ends parse like those with LF.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        LineParser p(file, lineNo, raw);
        std::string_view first = p.peek();
        // Skipped lines have already been counted, so line numbers in errors match the file.
        if (first.empty() || first[0] == '#') continue;

        ScriptEvent e;
        e.line = lineNo;
        std::string_view wf = p.next();
        long frame = 0;
        // Ten characters are enough for kMaxFrame. A ten-digit value too big for a 32-bit long is
        // clamped by strtol to 2147483647, which the range check still refuses. Signs fail the
        // digit test.
        bool digits = !wf.empty() && wf.size() <= 10;
        for (char c : wf) digits = digits && c >= '0' && c <= '9';
        if (digits) frame = std::strtol(std::string(wf).c_str(), nullptr, 10);
        if (!digits || frame < 1 || frame > kMaxFrame) p.fail("a frame number from 1 to 1000000000", wf);
        // pushFrame stops at the first event of a later frame, so it relies on this order.
        if (frame < lastFrame)
            p.fail("frame " + std::to_string(lastFrame) + " or later (lines go in frame order)", wf);
        lastFrame = frame;
        e.frame = frame;

        std::string_view verb = p.next();
        if (verb == "down") {
            e.type = InputEvent::Type::PointerDown;
            p.position(e);
            p.button(e);
            p.end("the button");
        } else if (verb == "up") {
            e.type = InputEvent::Type::PointerUp;
            // A number after "up" is read as x before it could be a button, so a button given by
            // digit needs the position first: "up 10 20 1".
            if (LineParser::isCoord(p.peek())) p.position(e);
            p.button(e);
            p.end("the button");
        } else if (verb == "move") {
            e.type = InputEvent::Type::PointerMove;
            p.position(e);
            p.end("the position");
        } else if (verb == "wheel") {
            e.type = InputEvent::Type::Wheel;
            std::string_view w = p.next();
            if (!LineParser::number(w, e.wheel)) p.fail("a wheel amount (a number)", w);
            p.end("the wheel amount");
        } else if (verb == "key" || verb == "keyup") {
            e.type = verb == "key" ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            e.key = p.key();
            p.end("the key name");
        } else if (verb == "text") {
            e.type = InputEvent::Type::Text;
            e.text = p.unescape(p.rest());
            if (e.text.empty()) p.fail("the text to type after \"text \"", "");
        } else {
            p.fail("an event (down, move, up, wheel, key, keyup or text)", verb);
        }
        script.events_.push_back(std::move(e));
    }
    return script;
}

InputScript InputScript::load(const std::filesystem::path& path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    // A missing path and a failed status query give the same error.
    if (ec || !std::filesystem::exists(status)) throw InputScriptError(path.string() + ": cannot be read");
    if (!std::filesystem::is_regular_file(status)) throw InputScriptError(path.string() + ": is not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputScriptError(path.string() + ": cannot be read");
    // Read one byte past the limit to tell a file at the limit from a larger one (the size may change).
    std::string text(maxFileSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer leaves the stream in a failed state, so the byte count is
    // what tells how much was read.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxFileSize)
        throw InputScriptError(path.string() + ": larger than " + std::to_string(maxFileSize / (1024 * 1024)) +
                               " MB; an input script is a short text file");
    return parse(text, path.string());
}

InputScriptPlayer::InputScriptPlayer(InputScript script) : script_(std::move(script)) {}

// pushFrame itself moves nextFrame_ on, so calling this once per step is enough.
void InputScriptPlayer::beforeStep() { pushFrame(nextFrame_); }

void InputScriptPlayer::pushFrame(long frame) {
    const auto& events = script_.events();
    // Before the script's first position the pointer is where Input last had it, so an "up"
    // without coordinates releases there.
    if (!hasPointer_) {
        Vector3 m = Input::mousePosition();
        pointer_ = {m.x, m.y};
        hasPointer_ = true;
    }
    while (index_ < events.size() && events[index_].frame <= frame) {
        const ScriptEvent& s = events[index_++];
        InputEvent e;
        e.type = s.type;
        e.button = s.button;
        e.wheel = s.wheel;
        e.key = s.key;
        e.text = s.text;
        // Percentages use the screen size of this moment: 50% of a width of 1280 gives 640. Key,
        // wheel and text events carry the last position along.
        if (s.hasPosition) pointer_ = {s.x.resolve(Screen::width()), s.y.resolve(Screen::height())};
        e.position = pointer_;
        Input::push(e);
    }
    // Jumping ahead to frame 10 makes 11 the next one; asking for an earlier frame does not turn
    // the count back.
    if (frame >= nextFrame_) nextFrame_ = frame + 1;
}

}  // namespace engine
