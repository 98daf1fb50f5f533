// The app's settings file: what it keeps, how often it writes, and that nothing the user wrote is
// lost: a damaged file is moved aside with what still reads kept, a path that is no regular file
// is never waited on nor written, and a failed save is said.
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using Method = vey::view::Analysis;

class SettingsFile : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** A file holding every kind of value: an element, a number, a word and a switch. */
    juce::String everyValue() const
    {
        vey::app::Settings settings (file);
        juce::XmlElement device ("DEVICESETUP");
        device.setAttribute ("deviceType", "JACK");
        device.setAttribute ("audioInputDeviceName", "vey-tone");
        EXPECT_TRUE (settings.setDeviceState (device));
        EXPECT_TRUE (settings.setReference (442.0));
        EXPECT_TRUE (settings.setAnalysis (Method::plugin));
        EXPECT_TRUE (settings.setEachChannelOnItsOwn (true));
        return file.loadFileAsString();
    }

    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("vey-settings-" + juce::String::toHexString (juce::Random().nextInt64()));
    const juce::File file = folder.getChildFile ("vey-tuner").getChildFile ("app.settings");
};

/** Counts the times a folder's file of this name is written, as the system tells of it. */
class WriteCounter
{
public:
    WriteCounter (const juce::File& folderToWatch, juce::String nameToCount)
        : name (std::move (nameToCount))
    {
        descriptor = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch (descriptor, folderToWatch.getFullPathName().toRawUTF8(), IN_CLOSE_WRITE | IN_MOVED_TO);
    }
    ~WriteCounter() { close (descriptor); }

    int count()
    {
        alignas (inotify_event) char buffer[8192];
        for (ssize_t n; (n = read (descriptor, buffer, sizeof (buffer))) > 0;)
            for (auto* p = buffer; p < buffer + n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (p);
                if (event->len > 0 && name == event->name)
                    ++writes;
                p += sizeof (inotify_event) + event->len;
            }
        return writes;
    }

private:
    const juce::String name;
    int descriptor = -1, writes = 0;
};

TEST_F (SettingsFile, KeepsEveryValueAndWritesAKnobsTurnOnceItSettles)
{
    // An empty file holds nothing yet: nothing to move aside or to say.
    ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.create());
    EXPECT_TRUE (vey::app::Settings (file).getProblem().isEmpty());
    EXPECT_TRUE (file.existsAsFile());

    everyValue();
    WriteCounter writes (file.getParentDirectory(), file.getFileName());
    {
        vey::app::Settings settings (file);
        EXPECT_DOUBLE_EQ (settings.getReference(), 442.0);
        EXPECT_EQ (settings.getAnalysis(), Method::plugin);
        EXPECT_TRUE (settings.getEachChannelOnItsOwn());
        const auto device = settings.getDeviceState();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getStringAttribute ("audioInputDeviceName"), "vey-tone");

        // A drag's forty steps: none written while it moves, the last once it has settled.
        for (int hz = 441; hz <= 480; ++hz)
            settings.setReferenceWhenSettled (hz);
        EXPECT_DOUBLE_EQ (vey::app::Settings (file).getReference(), 442.0);
        for (auto given = std::chrono::steady_clock::now() + 10s;
             writes.count() == 0 && std::chrono::steady_clock::now() < given;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (writes.count(), 1);
        EXPECT_DOUBLE_EQ (vey::app::Settings (file).getReference(), 480.0);

        // Another change writes a settling value with it, once.
        settings.setReferenceWhenSettled (450.0);
        EXPECT_TRUE (settings.setAnalysis (Method::fine));
        EXPECT_EQ (writes.count(), 2);
    }
    EXPECT_EQ (writes.count(), 2);
    EXPECT_DOUBLE_EQ (vey::app::Settings (file).getReference(), 450.0);

    // Still moving when the app quits: written then.
    vey::app::Settings (file).setReferenceWhenSettled (455.0);
    EXPECT_EQ (writes.count(), 3);
    const vey::app::Settings again (file);
    EXPECT_DOUBLE_EQ (again.getReference(), 455.0);
    EXPECT_EQ (again.getAnalysis(), Method::fine);
    EXPECT_TRUE (again.getProblem().isEmpty()) << again.getProblem();
}

TEST_F (SettingsFile, ADamagedFileIsMovedAsideWithEveryValueThatStillReadsKept)
{
    const auto whole = everyValue();
    const auto afterValue = [&whole] (int n)
    {
        int at = 0;
        for (int i = 0; i < n; ++i)
            at = whole.indexOf (at + 1, "<VALUE");
        return whole.substring (0, at);
    };
    struct Case
    {
        const char* name;
        juce::String text;
        int kept;
        bool device, reference, analysis; // which of the values are still there
    };
    const Case cases[] = {
        { "cut inside its last value", whole.substring (0, whole.lastIndexOf ("val=") + 3), 3, true, true, true },
        { "cut after its first value", afterValue (2), 1, true, false, false },
        { "cut inside its first value", afterValue (1) + "<VALUE name=\"audioDevice\"><DEVICESETUP deviceType=", 0,
          false, false, false },
        { "without its closing tag", whole.upToLastOccurrenceOf ("</PROPERTIES>", false, false), 4, true, true, true },
        { "a value damaged in the middle", whole.replace ("val=\"442.0\"", "val=\"442.0"), 3, true, false, true },
        { "a value without a name",
          "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE val=\"7\"/>\n  <VALUE name=\"reference\" val=\"442.0\"/>\n  "
          "<VALUE n",
          1, false, true, false },
        { "another document", "<?xml version=\"1.0\"?>\n<html><body>not settings</body></html>\n", 0, false, false,
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithData (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()));
        const auto aside = file.getSiblingFile ("app.settings.damaged");
        aside.deleteFile();
        const auto earlier = file.getSiblingFile ("app.settings.damaged-2");
        earlier.deleteFile();
        if (c.kept == 0) // a file moved aside before is never replaced
        {
            ASSERT_TRUE (aside.replaceWithText ("an earlier one"));
        }

        vey::app::Settings settings (file);
        const auto movedTo = c.kept == 0 ? earlier : aside;
        EXPECT_EQ (settings.getProblem(), "The settings file is damaged: " + juce::String (c.kept)
                                              + (c.kept == 1 ? " value" : " values") + " kept, the file moved to "
                                              + movedTo.getFileName());
        EXPECT_EQ (movedTo.loadFileAsString(), c.text);
        EXPECT_FALSE (file.exists());
        if (c.kept == 0)
        {
            EXPECT_EQ (aside.loadFileAsString(), "an earlier one");
        }
        EXPECT_DOUBLE_EQ (settings.getReference(), c.reference ? 442.0 : 440.0);
        EXPECT_EQ (settings.getAnalysis(), c.analysis ? Method::plugin : Method::fine);
        EXPECT_EQ (settings.getDeviceState() != nullptr, c.device);

        // The next change writes what was kept, and the window stops saying it.
        ASSERT_TRUE (settings.setEachChannelOnItsOwn (true));
        EXPECT_TRUE (settings.getProblem().isEmpty());
        const vey::app::Settings written (file);
        EXPECT_DOUBLE_EQ (written.getReference(), c.reference ? 442.0 : 440.0);
        EXPECT_EQ (written.getAnalysis(), c.analysis ? Method::plugin : Method::fine);
        EXPECT_EQ (written.getDeviceState() != nullptr, c.device);
        EXPECT_TRUE (written.getEachChannelOnItsOwn());
        EXPECT_TRUE (written.getProblem().isEmpty());
    }
}

TEST_F (SettingsFile, APathThatIsNoRegularFileIsNeitherWaitedOnNorWritten)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    const auto path = file.getFullPathName().toStdString();
    for (const auto* kind : { "FIFO", "folder" })
    {
        SCOPED_TRACE (kind);
        file.deleteRecursively();
        ASSERT_EQ (kind == std::string ("FIFO") ? mkfifo (path.c_str(), 0600) : mkdir (path.c_str(), 0700), 0);

        // A FIFO opened to be read waits for a writer: never here.
        auto made = std::async (std::launch::async, [this] { return std::make_unique<vey::app::Settings> (file); });
        if (made.wait_for (10s) != std::future_status::ready)
        {
            close (open (path.c_str(), O_WRONLY | O_NONBLOCK)); // lets it go
            FAIL() << "the settings waited on the " << kind;
        }
        const auto settings = made.get();
        EXPECT_EQ (settings->getProblem(), "The settings path " + file.getFullPathName()
                                               + " is not a regular file: the settings are neither read nor kept");
        EXPECT_DOUBLE_EQ (settings->getReference(), 440.0);
        EXPECT_FALSE (settings->setReference (442.0));
        struct stat info
        {
        };
        ASSERT_EQ (stat (path.c_str(), &info), 0);
        EXPECT_TRUE (kind == std::string ("FIFO") ? S_ISFIFO (info.st_mode) : S_ISDIR (info.st_mode));
    }
}

TEST_F (SettingsFile, AFailedSaveIsSaidUntilOneSucceeds)
{
    // Its folder's name taken by a file: nothing can be written there (as root too).
    ASSERT_TRUE (file.getParentDirectory().replaceWithText ("in the way"));
    vey::app::Settings settings (file);
    EXPECT_TRUE (settings.getProblem().isEmpty());
    EXPECT_FALSE (settings.setReference (442.0));
    EXPECT_EQ (settings.getProblem(), "Cannot save the settings to " + file.getFullPathName());

    ASSERT_TRUE (file.getParentDirectory().deleteFile());
    EXPECT_TRUE (settings.setAnalysis (Method::plugin));
    EXPECT_TRUE (settings.getProblem().isEmpty());
    EXPECT_DOUBLE_EQ (vey::app::Settings (file).getReference(), 442.0);
}
} // namespace

namespace
{
TEST_F (SettingsFile, KeepsTheTuningAndReadsWhatItDoesNotKnowAsTheDefault)
{
    using vey::app::Tunings;
    Tunings chosen;
    chosen.temperament = vey::tuning::Temperament::kirnberger3;
    chosen.tonic = 3;
    chosen.names = vey::view::NoteNames::german;
    chosen.instrument = "cello";
    chosen.scaleFile = "/scales/19 equal.scl";
    chosen.keyboardFile = "/scales/19.kbm";
    chosen.strobe = true;
    chosen.ownStrings = "D2,A2,D3,G3,B3,E4";
    chosen.strum = true;
    {
        vey::app::Settings settings (file);
        EXPECT_EQ (settings.getTunings(), Tunings {}) << "equal on C in English at concert pitch by default";
        EXPECT_TRUE (settings.setTunings (chosen));
    }
    EXPECT_EQ (vey::app::Settings (file).getTunings(), chosen);
    const auto written = file.loadFileAsString();
    for (const auto* text :
         { "kirnberger3", "D#", "german", "cello", "/scales/19 equal.scl", "/scales/19.kbm", "strobe" })
        EXPECT_TRUE (written.contains (text)) << text;

    // A transposition with an instrument is written as none; one alone is kept.
    chosen.transpose = "Bb";
    EXPECT_TRUE (vey::app::Settings (file).setTunings (chosen));
    EXPECT_TRUE (vey::app::Settings (file).getTunings().transpose.isEmpty());
    chosen.instrument.clear();
    EXPECT_TRUE (vey::app::Settings (file).setTunings (chosen));
    EXPECT_EQ (vey::app::Settings (file).getTunings().transpose, "Bb");

    // One's own strings, as the instrument; strings that do not read are none.
    auto own = chosen;
    own.instrument = Tunings::kOwnStrings;
    own.transpose.clear();
    EXPECT_TRUE (vey::app::Settings (file).setTunings (own));
    EXPECT_EQ (vey::app::Settings (file).getTunings(), own);
    own.ownStrings = "D2,Q9";
    EXPECT_TRUE (vey::app::Settings (file).setTunings (own));
    EXPECT_TRUE (vey::app::Settings (file).getTunings().instrument.isEmpty());
    EXPECT_TRUE (vey::app::Settings (file).getTunings().ownStrings.isEmpty());

    // A keyboard map without its scale is none.
    auto mapAlone = chosen;
    mapAlone.scaleFile.clear();
    EXPECT_TRUE (vey::app::Settings (file).setTunings (mapAlone));
    EXPECT_TRUE (vey::app::Settings (file).getTunings().keyboardFile.isEmpty());
    EXPECT_TRUE (vey::app::Settings (file).setTunings (chosen));

    // Values it does not know, written by hand or by a later version, read as the defaults; the
    // files' names are kept as they are, for the window to say what is wrong with them.
    const auto edited = file.loadFileAsString()
                            .replace ("/scales/19 equal.scl", "") // its map left alone: none without a scale
                            .replace ("strobe", "kaleidoscope")
                            .replace ("name=\"strum\" val=\"1\"", "name=\"strum\" val=\"perhaps\"")
                            .replace ("D2,A2,D3,G3,B3,E4", "D2,Q9")
                            .replace ("kirnberger3", "kirnberger9")
                            .replace ("\"D#\"", "\"H\"")
                            .replace ("german", "klingon")
                            .replace ("\"Bb\"", "\"X\"");
    ASSERT_TRUE (file.replaceWithText (edited));
    EXPECT_EQ (vey::app::Settings (file).getTunings(), Tunings {}) << edited;
}
} // namespace
