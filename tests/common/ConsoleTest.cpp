#include "platform/Console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ScriptedConsole.h"

namespace {

TEST(Console, WrapsAtColumnEightyAndScrollsAtTheBottom) {
    ScriptedConsole s("");
    s.console.Write(std::string(81, 'x'));
    EXPECT_EQ(s.Row(1), std::string(80, 'x'));
    EXPECT_EQ(s.Row(2), "x");
    for (int i = 0; i < 24; ++i) s.console.WriteLn();
    EXPECT_EQ(s.Row(1), "x");  // the first row scrolled away
    EXPECT_EQ(s.console.GetScreen().CursorRow(), 25);
}

TEST(Console, GotoOffTheScreenLeavesTheCursor) {
    ScriptedConsole s("");
    s.console.Write("ab");
    s.console.GotoXY(0, 5);
    s.console.Write("c");
    s.console.GotoXY(81, 1);
    s.console.GotoXY(3, 26);
    s.console.Write("d");
    EXPECT_EQ(s.Row(1), "abcd");
    s.console.GotoXY(80, 25);
    s.console.Write("e");
    EXPECT_EQ(s.Row(24), std::string(79, ' ') + "e");  // scrolled up once
}

TEST(Console, ReadsChoicesAndTexts) {
    ScriptedConsole s("15\n\nCARBON\nabc\n");
    EXPECT_EQ(s.console.ReadChoice(), '1');
    EXPECT_EQ(s.console.ReadChoice(), 13);
    EXPECT_EQ(s.console.ReadText(5), "CARBO");
    EXPECT_EQ(s.console.ReadText(255), "abc");
    EXPECT_THROW(s.console.ReadChoice(), EndOfInput);
}

TEST(Console, EchoesTypedLinesAfterThePrompt) {
    ScriptedConsole s("4\n");
    s.console.Write("Votre choix : ");
    (void)s.console.ReadChoice();
    EXPECT_EQ(s.Row(1), "Votre choix : 4");
    EXPECT_EQ(s.console.GetScreen().CursorRow(), 2);
    EXPECT_EQ(s.console.GetScreen().CursorColumn(), 1);
}

TEST(Console, ReadIntegerSkipsBlanksAndDropsTheRest) {
    ScriptedConsole s("   \n\n  42 rest of line\n-7\n");
    EXPECT_EQ(s.console.ReadInteger(), 42);
    EXPECT_EQ(s.console.ReadInteger(), -7);
}

TEST(Console, ReadIntegerRefusesWhatIsNotA16BitInteger) {
    ScriptedConsole s("abc\n12abc\n40000\n1.5\n-\n-32768\n32767\n");
    s.console.Write("N : ");
    EXPECT_EQ(s.console.ReadInteger(), -32768);
    EXPECT_EQ(s.console.ReadInteger(), 32767);
    EXPECT_EQ(s.Row(1), "N : abc");
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(s.Row(r).substr(0, 32), "Nombre incorrect, recommencez : ") << r;
    EXPECT_EQ(s.Row(2), "Nombre incorrect, recommencez : 12abc");
    EXPECT_EQ(s.Row(6), "Nombre incorrect, recommencez : -32768");
}

TEST(Console, ReadKeyTakesOneByte) {
    ScriptedConsole s("x\n\xC3\xA9");
    EXPECT_EQ(s.console.ReadKey(), 'x');
    EXPECT_EQ(s.console.ReadKey(), 13);  // a line end is Enter
    EXPECT_EQ(s.console.ReadKey(), 0x82);
    EXPECT_TRUE(s.console.KeyPressed());  // the end of input waits to be read
    EXPECT_THROW(s.console.ReadKey(), EndOfInput);
}

TEST(Console, NonAsciiInputBecomesCodePage437) {
    ScriptedConsole s("é€\n");
    EXPECT_EQ(s.console.ReadText(255), "\x82?");
}

// A byte that begins a UTF-8 sequence and is not followed by the rest of it
// (Latin-1 text, a cut paste) is one "?": the line end and the characters
// after it stay what they are.
TEST(Console, AStrayLeadByteIsOneCharacterAndKeepsTheLineEnd) {
    struct Case {
        const char* input;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"\xE9\n4\n", {"?", "4"}},                      // Latin-1 é
        {"caf\xE9\n4\n", {"caf?", "4"}},
        {"\xC0\n\xF0\n\xF7\n", {"?", "?", "?"}},       // every lead byte
        {"\xE2\x82\n5\n", {"?", "5"}},                 // cut after two of three
        {"\xF0\x9F\x98" "A\n", {"?A"}},                 // the byte that breaks it is kept
        {"\xE9\xE9\xC3\xA9\n", {"??\x82"}},              // a new lead byte starts afresh
        {"\x80\xBF\xF8\xFF\n", {"????"}},               // bytes that begin nothing
    };
    for (const Case& c : cases) {
        ScriptedConsole s(c.input);
        for (const std::string& line : c.lines) EXPECT_EQ(s.console.ReadText(255), line) << c.input;
        EXPECT_THROW(s.console.ReadText(255), EndOfInput) << c.input;
    }
    // A key read after a cut sequence is the byte that cut it.
    ScriptedConsole keys("\xE9x");
    EXPECT_EQ(keys.console.ReadKey(), '?');
    EXPECT_TRUE(keys.console.KeyPressed());
    EXPECT_EQ(keys.console.ReadKey(), 'x');
}

TEST(Console, TheRecordShowsEachChangedScreenOnce) {
    ScriptedConsole s("a\nb\n");
    s.console.Write("Q1 ");
    (void)s.console.ReadChoice();
    s.console.ClearScreen();
    s.console.Write("Q2 ");
    (void)s.console.ReadChoice();
    s.console.Finish();
    s.console.Finish();  // unchanged: printed once only
    EXPECT_EQ(s.output.str(), "Q1\n\f\nQ2\n\f\nQ2 b\n\f\n");
}

TEST(Console, BellRingsInTheRecordNotOnTheScreen) {
    ScriptedConsole s("");
    s.console.WriteChar('\a');
    s.console.Write("12");
    EXPECT_EQ(s.Row(1), "12");
    EXPECT_EQ(s.output.str(), "\a");
}

}  // namespace
