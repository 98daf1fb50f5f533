// VEY TUNER as a desktop program: the plug-in's tuner on a live audio input, without a host.
#include "app/FullScreen.h"
#include "app/LiveTunerView.h"
#include "app/StageLookAndFeel.h"
#include "app/WindowLayout.h"
#include "app/WindowManagerHints.h"
#include "live/Interrupts.h"
#include "live/JackDeviceType.h"
#include "ui/Theme.h"

#include <iostream>

namespace vey::app
{

class MainWindow final : public juce::DocumentWindow, private juce::AsyncUpdater
{
public:
    explicit MainWindow (const juce::String& name)
        : DocumentWindow (name, ui::theme().background, DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setContentOwned (new LiveTunerView(), true);
        // Any size from a corner of the screen to the whole of it (F11), the display following.
        setResizable (true, false);
        setResizeLimits (LiveTunerView::kSmallestWidth,
                         LiveTunerView::kSmallestHeight + WindowLayout::kLeastStatusHeight, 16384, 16384);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
        sizeHints = std::make_unique<WindowManagerHints> (*this);
        if (auto* content = getContentComponent())
            content->grabKeyboardFocus();
    }

    void resized() override
    {
        DocumentWindow::resized();
        // With no window manager to hold it to its limits, a request below them is put right.
        if (auto* limits = getConstrainer();
            limits != nullptr && ! fullScreen.isOn()
            && (getWidth() < limits->getMinimumWidth() || getHeight() < limits->getMinimumHeight()))
            triggerAsyncUpdate();
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // F11 fills the screen and leaves it again; Escape leaves it too.
        if (key == juce::KeyPress (juce::KeyPress::F11Key))
        {
            fullScreen.setOn (! fullScreen.isOn());
            return true;
        }
        if (key == juce::KeyPress (juce::KeyPress::escapeKey) && fullScreen.isOn())
        {
            fullScreen.setOn (false);
            return true;
        }
        return DocumentWindow::keyPressed (key);
    }

private:
    void handleAsyncUpdate() override { setBoundsConstrained (getBounds()); }

    FullScreen fullScreen { *this };
    std::unique_ptr<WindowManagerHints> sizeHints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};

class TunerApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "VEY TUNER"; }
    const juce::String getApplicationVersion() override { return VEY_TUNER_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::cerr << "VEY TUNER: no display to open the window on (is DISPLAY set?)" << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }
        // The kit's look for every window the app opens, its audio settings included.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        window = std::make_unique<MainWindow> (getApplicationName());
        // Ctrl-C or SIGTERM, from the terminal that started the app: quits as the close button does.
        quitOnSignal = std::make_unique<live::Interrupts> ([this] { systemRequestedQuit(); });
    }
    void shutdown() override
    {
        quitOnSignal.reset();
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        live::JackDeviceType::endProcessIfDevicesKept (getApplicationReturnValue());
    }

private:
    StageLookAndFeel lookAndFeel;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<live::Interrupts> quitOnSignal;
};

} // namespace vey::app

START_JUCE_APPLICATION (vey::app::TunerApplication)
