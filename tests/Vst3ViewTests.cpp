// The plug-in's editor as a host shows it: the "editor" view of the built bundle, embedded in a
// real X11 window and served by the host's run loop.
#include "plugin/WindowSize.h"
#include "tests/BundleLog.h"
#include "tests/TestSignals.h"
#include "tests/Vst3Host.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

namespace
{
constexpr int kWidth = vey::kWindowWidth, kHeight = vey::kWindowHeight;
using namespace Steinberg;
using namespace vey::test;

/** A top-level window of the host's, magenta until the plug-in draws over it. */
class HostWindow
{
public:
    explicit HostWindow (int x = 0)
        : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), x, 0, kWidth, kHeight, 0, 0, kMagenta);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }
    void* handle() const { return reinterpret_cast<void*> (window); }

    /** The window's pixels as 0xRRGGBB, row by row. */
    std::vector<unsigned long> screenshot (int width, int height) const
    {
        XSync (display, False);
        std::vector<unsigned long> pixels;
        if (auto* image = XGetImage (display, window, 0, 0, static_cast<unsigned> (width),
                                     static_cast<unsigned> (height), AllPlanes, ZPixmap))
        {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels.push_back (XGetPixel (image, x, y) & 0xffffffUL);
            XDestroyImage (image);
        }
        return pixels;
    }

    static constexpr unsigned long kMagenta = 0xff00ff;

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

private:
    Display* display = nullptr;
    Window window = 0;
};

/** The editor view of one instance, attached to a host window through a frame with a run loop. */
struct AttachedView
{
    AttachedView (PluginInstance& plugin, const HostWindow& window, IPtr<RunLoop> runLoop)
        : frame (owned (new PlugFrame (std::move (runLoop))))
        , view (owned (plugin.controller->createView (Vst::ViewType::kEditor)))
    {
        if (view == nullptr)
            return;
        view->setFrame (frame);
        attached = view->attached (window.handle(), kPlatformTypeX11EmbedWindowID) == kResultOk;
    }

    ~AttachedView()
    {
        if (view == nullptr)
            return;
        if (attached)
            view->removed();
        view->setFrame (nullptr);
    }

    IPtr<PlugFrame> frame;
    IPtr<IPlugView> view;
    bool attached = false;
};

class ViewTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        if (HasFatalFailure())
            return;
        if (! window.isOpen())
            GTEST_SKIP() << "needs a display (tools/test.sh starts Xvfb)";
    }

    void pump (int milliseconds) { runLoop->pump (milliseconds); }

    /** Pumps the run loop until the window's pixel at (x, y) is `colour` (or, with `is` false, is
        anything else), for at most ten seconds: a busy machine paints late, never differently. */
    bool pumpUntilPixel (int x, int y, unsigned long colour, bool is = true)
    {
        for (int waited = 0; waited < 10000; waited += 50)
        {
            pump (50);
            if ((window.screenshot (kWidth, kHeight).at (static_cast<size_t> (y * kWidth + x)) == colour) == is)
                return true;
        }
        return false;
    }

    /** Starts the instance at 48 kHz and plays it one window of the A string: it reads A2, +1 cent. */
    static void playTheAString (PluginInstance& plugin)
    {
        ASSERT_TRUE (plugin.start (48000.0, 2048));
        const auto tone = harmonicTone (110.0, 48000.0, 2048);
        ASSERT_EQ (plugin.process ({ tone, tone }).size(), 2u);
    }

    HostWindow window;
    IPtr<RunLoop> runLoop = owned (new RunLoop());
};

void writePpm (const std::vector<unsigned long>& pixels, int width, int height, const std::string& name)
{
    std::ofstream out (std::string (VEY_FRAME_DIR) + "/" + name, std::ios::binary);
    out << "P6\n" << width << ' ' << height << "\n255\n";
    for (const auto p : pixels)
        out << static_cast<char> ((p >> 16) & 0xff) << static_cast<char> ((p >> 8) & 0xff)
            << static_cast<char> (p & 0xff);
}

//==============================================================================
TEST_F (ViewTest, TheEditorViewHasTheWindowsFixedSize)
{
    PluginInstance plugin (tunerModule());
    ASSERT_NE (plugin.controller, nullptr);

    EXPECT_EQ (plugin.controller->createView ("settings"), nullptr);

    AttachedView v (plugin, window, runLoop);
    ASSERT_NE (v.view, nullptr);
    EXPECT_EQ (v.view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
    ASSERT_TRUE (v.attached);
    pump (100);

    ViewRect size;
    ASSERT_EQ (v.view->getSize (&size), kResultOk);
    EXPECT_EQ (size.getWidth(), kWidth);
    EXPECT_EQ (size.getHeight(), kHeight);
    EXPECT_NE (v.view->canResize(), kResultTrue);

    // A host asking for another size is held to the fixed one.
    ViewRect bigger (0, 0, 800, 600);
    v.view->checkSizeConstraint (&bigger);
    EXPECT_EQ (bigger.getWidth(), kWidth);
    EXPECT_EQ (bigger.getHeight(), kHeight);
    // The view asks its frame for its size as it opens, and never for another.
    ASSERT_FALSE (v.frame->resizeRequests.empty());
    for (const auto& asked : v.frame->resizeRequests)
        EXPECT_TRUE (asked.getWidth() == kWidth && asked.getHeight() == kHeight)
            << asked.getWidth() << "x" << asked.getHeight();
}

TEST_F (ViewTest, ShowsTheReadingOnScreen)
{
    PluginInstance plugin (tunerModule());
    ASSERT_NO_FATAL_FAILURE (playTheAString (plugin));

    AttachedView v (plugin, window, runLoop);
    ASSERT_TRUE (v.attached);
    ASSERT_TRUE (pumpUntilPixel (233, 200, 0x37b9a8u)) << "never painted the needle";
    pump (100); // and whatever else the paint after that frame draws

    const auto pixels = window.screenshot (kWidth, kHeight);
    ASSERT_EQ (pixels.size(), static_cast<size_t> (kWidth * kHeight));
    writePpm (pixels, kWidth, kHeight, "vst3-view-a2.ppm");
    const auto at = [&] (int x, int y) { return pixels[static_cast<size_t> (y * kWidth + x)]; };

    EXPECT_EQ (at (5, 5), 0x0c0c0eu) << "the background, not the host's magenta";
    EXPECT_EQ (at (455, 335), 0x0c0c0eu);
    EXPECT_EQ (at (60, 212), 0x26262bu) << "the bar";
    EXPECT_EQ (at (230, 197), 0x6f6357u) << "the centre mark";
    EXPECT_EQ (at (233, 200), 0x37b9a8u) << "the teal needle, one cent right";

    int tealInNoteRow = 0;
    for (int y = 82; y < 182; ++y)
        for (int x = 18; x < 442; ++x)
            tealInNoteRow += at (x, y) == 0x37b9a8u ? 1 : 0;
    EXPECT_GT (tealInNoteRow, 200) << "A2 in teal";
}

TEST_F (ViewTest, WhileTheHostBypassesItTheViewKeepsTheLastReading)
{
    PluginInstance plugin (tunerModule());
    ASSERT_NO_FATAL_FAILURE (playTheAString (plugin));

    AttachedView v (plugin, window, runLoop);
    ASSERT_TRUE (v.attached);
    const auto tealAtOneCentSharp = [&]
    {
        pump (300);
        return window.screenshot (kWidth, kHeight).at (200 * kWidth + 233) == 0x37b9a8u;
    };
    ASSERT_TRUE (pumpUntilPixel (233, 200, 0x37b9a8u)) << "A2, one cent sharp";

    // Bypassed by the host: three windows of an E4 pass through untouched and change nothing shown.
    plugin.setBypass (true);
    const auto e4 = harmonicTone (330.0, 48000.0, 2048);
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ (plugin.process ({ e4, e4 }), (std::vector<std::vector<float>> { e4, e4 }));
    EXPECT_TRUE (tealAtOneCentSharp()) << "the last reading stays while bypassed";

    // Bypass off: within two windows the view shows the E4.
    plugin.setBypass (false);
    for (int w = 0; w < 2; ++w)
        plugin.process ({ e4, e4 });
    EXPECT_TRUE (pumpUntilPixel (233, 200, 0x37b9a8u, false)) << "the reading moves on once the tuner is back";
}

TEST_F (ViewTest, OpensClosesAndReopensManyTimesWithTwoInstances)
{
    PluginInstance first (tunerModule());
    PluginInstance second (tunerModule());
    ASSERT_TRUE (first.start (44100.0, 256));

    HostWindow otherWindow (600); // beside the first: a covered window has no pixels to read
    AttachedView stays (second, otherWindow, runLoop);
    ASSERT_TRUE (stays.attached);

    for (int i = 0; i < 40; ++i)
    {
        AttachedView v (first, window, runLoop);
        ASSERT_TRUE (v.attached) << "cycle " << i;
        first.process ({ std::vector<float> (256), std::vector<float> (256) });
        pump (i % 10 == 0 ? 120 : 10);
    }

    AttachedView last (first, window, runLoop);
    EXPECT_TRUE (pumpUntilPixel (5, 5, 0x0c0c0eu)) << "still drawn after 40 cycles";
}

//==============================================================================
TEST_F (ViewTest, AudioRunsOnWhileTheEditorOpensAndClosesFiveHundredTimes)
{
    // Two instances: the first's view opens and closes, the second's stays open; the audio thread
    // feeds both all the while and checks that every block passes through untouched.
    PluginInstance first (tunerModule());
    PluginInstance second (tunerModule());
    ASSERT_TRUE (first.start (48000.0, 256));
    ASSERT_TRUE (second.start (48000.0, 256, 1));

    HostWindow otherWindow (600); // beside the first: a covered window has no pixels to read
    AttachedView stays (second, otherWindow, runLoop);
    ASSERT_TRUE (stays.attached);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, damagedBlocks { 0 };
    std::thread audio (
        [&]
        {
            HostBlock stereo (2, 256), mono (1, 256);
            for (int n = 0; running.load(); ++n)
            {
                for (int i = 0; i < 256; ++i)
                {
                    const auto s = 0.4f * std::sin (0.0144f * static_cast<float> (n * 256 + i));
                    stereo.input (0)[i] = stereo.input (1)[i] = mono.input (0)[i] = s;
                }
                stereo.process (*first.processor, 256);
                mono.process (*second.processor, 256);
                if (! stereo.outputEqualsInput (256) || ! mono.outputEqualsInput (256))
                    ++damagedBlocks;
                ++blocks;
            }
        });

    for (int i = 0; i < 500; ++i)
    {
        AttachedView v (first, window, runLoop);
        ASSERT_TRUE (v.attached) << "cycle " << i;
        pump (i % 50 == 0 ? 60 : 2); // now and then long enough for a repaint tick
    }

    AttachedView last (first, window, runLoop);
    const auto drawn = pumpUntilPixel (5, 5, 0x0c0c0eu);
    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (damagedBlocks.load(), 0);
    EXPECT_TRUE (drawn) << "still drawn after 500 cycles";
}

} // namespace
