/*
 * Checks how a tool class's optional static operations decide the way a standalone program starts.
 * Small tool classes record their invocations in one shared `calls` object, which the fixture
 * clears before each test. The tests first see which operations `tool_class` finds, then feed
 * command lines to `dispatch` and compare the chosen `Start`. The last two go through `run`
 * itself, first with starts that need no window and then with a real Tk window that closes itself.
 */
#include <gtest/gtest.h>

#include "host/standalone.h"
#include "tk/tk.h"

namespace {

using Strings = std::vector<std::string>;
using standalone::Start;

// What the test tool classes were asked to do.
struct Calls {
    int background = 0, early = 0, built = 0;
    std::vector<Strings> headless;
    Strings early_argv;
};
// Global because the operations are static and have no instance to record into.
Calls calls;

// The base offers none of the optional operations. Derived classes inherit its `product_id`, so a
// failing table row prints "Plain" whichever class it used; the command line printed after it
// helps tell rows apart.
struct Plain {
    static constexpr std::string_view product_id = "Plain";
    static constexpr std::string_view name = "أداة";
    static constexpr std::string_view category = "فئة";
    void build(const tk::Widget&) { ++calls.built; }
};
struct WithBackground : Plain {
    static void background() { ++calls.background; }
};
struct WithHeadless : Plain {
    static void headless(const Strings& args) { calls.headless.push_back(args); }
};
// `Answer` decides the outcome: true ends the start as `Start::Early`, false lets it go on to the
// window.
template <bool Answer>
struct WithEarly : Plain {
    static bool early(const Strings& argv) {
        ++calls.early;
        calls.early_argv = argv;
        return Answer;
    }
};
struct Everything : WithBackground {
    static void headless(const Strings& args) { calls.headless.push_back(args); }
    static bool early(const Strings&) {
        ++calls.early;
        return false;
    }
};

class Dispatch : public ::testing::Test {
  protected:
    // A test that needs a fresh count halfway through has to repeat this assignment itself.
    void SetUp() override { calls = {}; }
};

TEST_F(Dispatch, OptionalOperationsAreReadOffTheClass) {
    auto plain = standalone::tool_class<Plain>();
    EXPECT_EQ(plain.product_id, "Plain");
    EXPECT_EQ(plain.name, "أداة");
    EXPECT_FALSE(plain.background || plain.headless || plain.early);
    auto all = standalone::tool_class<Everything>();
    EXPECT_TRUE(all.background && all.headless && all.early);
    // No early at all differs from an early that answers false.
    EXPECT_FALSE(standalone::tool_class<WithBackground>().early);
    EXPECT_TRUE(standalone::tool_class<WithEarly<false>>().early);
}

// The option counts only at index 1, after the program name, and only if the class has the
// matching operation. So {"/bin/tool", "x", "--background"} opens the window, as does
// "--background" given to `Plain`, while extra arguments after a matching option change nothing.
TEST_F(Dispatch, OnlyTheFirstArgumentIsComparedExactly) {
    const struct {
        standalone::ToolClass T;
        Strings argv;
        Start start;
    } cases[] = {
        {standalone::tool_class<Plain>(), {"/bin/tool"}, Start::Window},
        {standalone::tool_class<Plain>(), {}, Start::Window},
        {standalone::tool_class<WithBackground>(),
         {"/bin/tool", "--background"},
         Start::Background},
        {standalone::tool_class<WithBackground>(),
         {"/bin/tool", "--background", "X"},
         Start::Background},
        {standalone::tool_class<WithBackground>(), {"/bin/tool"}, Start::Window},
        {standalone::tool_class<WithBackground>(),
         {"/bin/tool", "x", "--background"},
         Start::Window},
        {standalone::tool_class<WithBackground>(), {"/bin/tool", "--Background"}, Start::Window},
        {standalone::tool_class<WithBackground>(), {"/bin/tool", "--BACKGROUND"}, Start::Window},
        {standalone::tool_class<WithBackground>(), {"/bin/tool", " --background"}, Start::Window},
        {standalone::tool_class<WithBackground>(), {"/bin/tool", "--backup"}, Start::Window},
        {standalone::tool_class<Plain>(), {"/bin/tool", "--background"}, Start::Window},
        {standalone::tool_class<Plain>(), {"/bin/tool", "--backup"}, Start::Window},
        {standalone::tool_class<WithHeadless>(), {"/bin/tool", "--backup"}, Start::Headless},
        {standalone::tool_class<WithHeadless>(), {"/bin/tool", "--Backup"}, Start::Window},
        {standalone::tool_class<WithHeadless>(), {"/bin/tool", "--background"}, Start::Window},
        {standalone::tool_class<WithEarly<true>>(), {"/bin/tool"}, Start::Early},
        {standalone::tool_class<WithEarly<false>>(), {"/bin/tool"}, Start::Window},
        // background and headless win over early
        {standalone::tool_class<Everything>(), {"/bin/tool", "--background"}, Start::Background},
        {standalone::tool_class<Everything>(), {"/bin/tool", "--backup", "a"}, Start::Headless},
        {standalone::tool_class<Everything>(), {"/bin/tool", "-background"}, Start::Window},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.argv) line += a + " ";
        EXPECT_EQ(standalone::dispatch(c.T, c.argv), c.start) << c.T.product_id << ": " << line;
    }
}

TEST_F(Dispatch, EarlySeesTheWholeCommandLineOnce) {
    // `WithEarly` has no `headless`, so "--backup" selects nothing and `early` is asked. It
    // receives the program name and the unsplit "x y" too.
    const Strings argv{"/opt/tool", "--backup", "x y"};
    EXPECT_EQ(standalone::dispatch(standalone::tool_class<WithEarly<false>>(), argv),
              Start::Window);
    EXPECT_EQ(calls.early, 1);
    EXPECT_EQ(calls.early_argv, argv);
    // Not asked at all when background or headless took the start.
    calls = {};
    standalone::dispatch(standalone::tool_class<Everything>(), {"/opt/tool", "--background"});
    EXPECT_EQ(calls.early, 0);
}

// `run` with the window-less starts: the operation runs, run returns and no
// Tk window was ever made.
std::vector<char*> argv_of(Strings& args) {
    // The pointers refer to the strings' own buffers, so `args` must outlive the result and stay
    // unmodified. The closing null follows the argv convention and is not part of the count passed
    // to `run`.
    std::vector<char*> out;
    for (auto& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

TEST_F(Dispatch, RunCallsTheWindowlessOperations) {
    Strings bg{"/opt/tool", "--background", "WithBackground"};
    auto bg_argv = argv_of(bg);
    EXPECT_EQ(standalone::run<WithBackground>(3, bg_argv.data()), 0);
    EXPECT_EQ(calls.background, 1);

    Strings alone{"/opt/tool", "--backup"};
    auto alone_argv = argv_of(alone);
    EXPECT_EQ(standalone::run<WithHeadless>(2, alone_argv.data()), 0);
    // `headless` gets what follows the option: five entries become three. The later "--background"
    // is plain data by then, and the empty argument is kept.
    Strings more{"/opt/tool", "--backup", "a", "--background", ""};
    auto more_argv = argv_of(more);
    EXPECT_EQ(standalone::run<WithHeadless>(5, more_argv.data()), 0);
    ASSERT_EQ(calls.headless.size(), 2u);
    // A bare "--backup" still makes one call, with an empty list.
    EXPECT_EQ(calls.headless[0], Strings{});
    EXPECT_EQ(calls.headless[1], (Strings{"a", "--background", ""}));

    Strings plain{"/opt/tool"};
    auto plain_argv = argv_of(plain);
    EXPECT_EQ(standalone::run<WithEarly<true>>(1, plain_argv.data()), 0);
    EXPECT_EQ(calls.early, 1);

    // This asks about Tk's own state, which `SetUp` does not reset, so a window opened earlier in
    // the same process could affect it.
    EXPECT_FALSE(tk::initialised());
    EXPECT_EQ(calls.built, 0);
}

// A window start: early is asked once, the page is built once, and run
// returns when the window is closed.
TEST_F(Dispatch, RunOpensTheWindowAndReturnsWhenItCloses) {
    // Hides the inherited `build`; the static names still come from `Plain`, as a local class
    // cannot declare static data members.
    struct Closing : WithEarly<false> {
        void build(const tk::Widget&) {
            ++calls.built;
            // `run` blocks until the window is gone, so the closing has to be scheduled from
            // inside `build`. Without it the test would hang.
            tk::after(200, [] { tk::call({"destroy", "."}); });
        }
    };
    // The class has no `background`, so this option also ends in a window start.
    Strings args{"/opt/tool", "--background"};
    auto argv = argv_of(args);
    EXPECT_EQ(standalone::run<Closing>(2, argv.data()), 0);
    EXPECT_EQ(calls.early, 1);
    EXPECT_EQ(calls.built, 1);
}

}  // namespace
