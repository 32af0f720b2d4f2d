/*
 * Checks input scripts, text with one event per line, from parsing to their effect on a running
 * scene. The parser tests turn single lines into events and compare the fields, or expect an
 * InputScriptError whose message names the source and line. The loading test puts files in a
 * temporary directory and checks which paths are refused. The last two tests give a parsed script
 * to an InputScriptPlayer and step a harness, where beforeStep has to come ahead of each step so
 * that the frame's events are in place when the step runs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Screen.h"
#include "platform/input/InputScript.h"
#include "tests/platform/ui_support.h"

using namespace engine;

namespace {

TEST(InputScript, GoodLines) {
    using T = InputEvent::Type;
    // One script line and the event it must give. The x and y fields are compared only when
    // hasPosition is true, so rows without a position leave them empty.
    struct Case {
        const char* line;
        long frame;
        T type;
        bool hasPosition;
        // A coordinate is a number plus a flag for percentages: "50%" gives {0.5, true}, while
        // "270" gives {270, false}.
        ScriptCoord x, y;
        int button;
        KeyCode key;
        float wheel;
        const char* text;
    };
    const Case cases[] = {
        {"12 down 270 480", 12, T::PointerDown, true, {270, false}, {480, false}, 0, KeyCode::None, 0, ""},
        {"  3\tdown 1.5 -2 right", 3, T::PointerDown, true, {1.5f, false}, {-2, false}, 1, KeyCode::None, 0, ""},
        {"4 down 50% 25% middle", 4, T::PointerDown, true, {0.5f, true}, {0.25f, true}, 2, KeyCode::None, 0, ""},
        {"13 move 300 480", 13, T::PointerMove, true, {300, false}, {480, false}, 0, KeyCode::None, 0, ""},
        {"20 up", 20, T::PointerUp, false, {}, {}, 0, KeyCode::None, 0, ""},
        {"20 up 10 20", 20, T::PointerUp, true, {10, false}, {20, false}, 0, KeyCode::None, 0, ""},
        {"20 up left", 20, T::PointerUp, false, {}, {}, 0, KeyCode::None, 0, ""},
        {"21 wheel -3", 21, T::Wheel, false, {}, {}, 0, KeyCode::None, -3, ""},
        {"30 key space", 30, T::KeyDown, false, {}, {}, 0, KeyCode::Space, 0, ""},
        {"31 keyup LeftControl", 31, T::KeyUp, false, {}, {}, 0, KeyCode::LeftControl, 0, ""},
        {"40 text 42", 40, T::Text, false, {}, {}, 0, KeyCode::None, 0, "42"},
        {"40 text  two  spaces", 40, T::Text, false, {}, {}, 0, KeyCode::None, 0, " two  spaces"},
        {"40 text a\\sb\\nc\\\\", 40, T::Text, false, {}, {}, 0, KeyCode::None, 0, "a b\nc\\"},
        {"7 down 1 2\r", 7, T::PointerDown, true, {1, false}, {2, false}, 0, KeyCode::None, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        InputScript s = InputScript::parse(std::string("# header\n\n") + c.line);
        ASSERT_EQ(s.events().size(), 1u);
        const ScriptEvent& e = s.events()[0];
        EXPECT_EQ(e.line, 3);
        EXPECT_EQ(e.frame, c.frame);
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.hasPosition, c.hasPosition);
        if (c.hasPosition) {
            EXPECT_FLOAT_EQ(e.x.value, c.x.value);
            EXPECT_EQ(e.x.fraction, c.x.fraction);
            EXPECT_FLOAT_EQ(e.y.value, c.y.value);
            EXPECT_EQ(e.y.fraction, c.y.fraction);
        }
        EXPECT_EQ(e.button, c.button);
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.wheel, c.wheel);
        EXPECT_EQ(e.text, c.text);
    }
}

TEST(InputScript, BadLinesNameTheLineAndWhatWasExpected) {
    // Each message is looked for as a substring, so a row may give just the part that matters.
    // Numbers out of range must be reported, not wrapped or clamped: 99999999999 is above the
    // frame limit, and 1e99 is too large for a float.
    const std::pair<const char*, const char*> cases[] = {
        {"down 1 2", "t.txt:2: expected a frame number from 1 to 1000000000, got \"down\""},
        {"0 down 1 2", "expected a frame number from 1 to 1000000000, got \"0\""},
        {"-4 down 1 2", "expected a frame number"},
        {"99999999999 down 1 2", "expected a frame number"},
        {"5", "expected an event (down, move, up, wheel, key, keyup or text), got the end of the line"},
        {"5 jump", "expected an event (down, move, up, wheel, key, keyup or text), got \"jump\""},
        {"5 down", "expected an x coordinate (pixels, or a percentage such as 50%), got the end of the line"},
        {"5 down 10", "expected a y coordinate"},
        {"5 down ten 10", "got \"ten\""},
        {"5 down 10 nan", "got \"nan\""},
        {"5 down 10 1e99", "got \"1e99\""},
        {"5 down 10 %", "got \"%\""},
        {"5 down 1 2 thumb", "expected a button (left, right or middle) or the end of the line, got \"thumb\""},
        {"5 down 1 2 left extra", "expected the end of the line after the button, got \"extra\""},
        {"5 up 10", "expected a y coordinate"},
        {"5 move 1 2 3", "expected the end of the line after the position, got \"3\""},
        {"5 wheel", "expected a wheel amount (a number), got the end of the line"},
        {"5 key", "expected a key name, got the end of the line"},
        {"5 key hyper", "got \"hyper\""},
        {"5 key a b", "expected the end of the line after the key name, got \"b\""},
        {"5 text", "expected the text to type after \"text \""},
        {"5 text a\\q", "expected an escape (\\n, \\t, \\s or \\\\), got \"\\q\""},
        {"5 text trailing\\", "expected an escape"},
        {"3 down 1 2", "expected frame 4 or later (lines go in frame order), got \"3\""},
    };
    for (auto [line, message] : cases) {
        SCOPED_TRACE(line);
        std::string text = std::string("4 move 0 0\n") + line + "\n";
        try {
            InputScript::parse(text, "t.txt");
            ADD_FAILURE() << "no error";
        } catch (const InputScriptError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(message), std::string::npos) << what;
            // rfind with start position 0 can match only at the beginning, so this requires the
            // source name and line number as a prefix.
            EXPECT_EQ(what.rfind("t.txt:2: ", 0), 0u) << what;
        }
    }
    EXPECT_THROW(InputScript::load("/nonexistent/input.txt"), InputScriptError);
}

TEST(InputScript, LoadRefusesDirectoriesDevicesAndLargeFiles) {
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("input-script-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The enclosing block closes this stream, which flushes it, before load looks at the file.
        std::ofstream big(dir / "big.txt", std::ios::binary);
        std::string line = "# a comment line, repeated until the file is over the limit\n";
        // n is the number of bytes written so far, so the loop stops at the first whole line that
        // takes the file past maxFileSize.
        for (std::size_t n = 0; n <= InputScript::maxFileSize; n += line.size()) big << line;
        std::ofstream(dir / "ok.txt") << "1 down 10 20\n2 up\n";
    }
    // /dev/zero never reaches an end of file, so it has to be refused for its kind and not by
    // reading until the limit.
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {dir, "is not a file"},
        {"/dev/zero", "is not a file"},
        {dir / "big.txt", "larger than 4 MB"},
    };
    for (auto& [path, message] : cases) {
        SCOPED_TRACE(path.string());
        try {
            InputScript::load(path);
            ADD_FAILURE() << "loaded";
        } catch (const InputScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(InputScript::load(dir / "ok.txt").events().size(), 2u);
    std::filesystem::remove_all(dir);
}

TEST(InputScript, PlayerPushesEachFrameBeforeItsStep) {
    // The screen size gives the percentages their pixel values: 50% of 540 is 270 and 25% of 960
    // is 240.
    engine::testing::Harness h(540, 960);
    InputScriptPlayer player(InputScript::parse("1 down 50% 25%\n"
                                                "2 move 300 400\n"
                                                "3 up\n"
                                                "3 key space\n"
                                                "5 keyup space\n"
                                                "5 text hi\n"));
    struct Expect {
        bool down, held, up;
        Vector2 position;
        bool space;
        const char* text;
    };
    // One row per frame, starting at frame 1. Down and up hold for a single frame, while held, the
    // pointer position and the space key last until another event changes them. Frame 4 has no
    // events, so it shows what carries over: the position stays at 300, 400 and space is still
    // pressed.
    const Expect frames[] = {
        {true, true, false, {270, 240}, false, ""}, {false, true, false, {300, 400}, false, ""},
        {false, false, true, {300, 400}, true, ""}, {false, false, false, {300, 400}, true, ""},
        {false, false, false, {300, 400}, false, "hi"},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(player.nextFrame());
        player.beforeStep();
        h.step();
        EXPECT_EQ(Input::getMouseButtonDown(0), f.down);
        EXPECT_EQ(Input::getMouseButton(0), f.held);
        EXPECT_EQ(Input::getMouseButtonUp(0), f.up);
        EXPECT_EQ(Vector2(Input::mousePosition()), f.position);
        EXPECT_EQ(Input::getKey(KeyCode::Space), f.space);
        EXPECT_EQ(Input::inputString(), f.text);
    }
    EXPECT_TRUE(player.finished());
}

// A press and release on the button count as one click, with the release at frame 3 taking the
// pointer's last position. The second press starts at 10, 10 and is released at 270, 480, which
// must not click, so the count stays at 1.
TEST(InputScript, ScriptedTapClicksAButton) {
    uitest::UiScene s;
    Button* b = s.button("btn", {200, 100});
    int clicks = 0;
    b->onClick.addListener([&](const MessageArg&) { ++clicks; });
    InputScriptPlayer player(InputScript::parse("2 down 270 480\n3 up\n5 down 10 10\n6 up 270 480\n"));
    // Eight steps run past the last event at frame 6, so a late extra click would be counted too.
    for (int i = 0; i < 8; ++i) {
        player.beforeStep();
        s.h.step();
    }
    EXPECT_EQ(clicks, 1);
}

}  // namespace
