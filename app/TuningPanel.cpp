/*
 * Fills a column of labelled boxes from a set of tuning choices and reports a fresh set after a
 * change. The boxes hold most of the state; the two file paths and the last readable own strings
 * are kept beside them, since no box can give them back. A combo box's change goes through
 * changed(), which settles the choices that exclude each other and then calls onChange with
 * getTunings(). The file boxes take a longer way, through an asynchronous chooser, and are rebuilt
 * by showFiles().
 */
#include "app/TuningPanel.h"

#include "ui/Theme.h"

namespace vey::app
{

namespace
{
constexpr const char* kTranspositions[] = { "Bb", "Eb", "F", "A", "G", "D" };
constexpr int kRowHeight = 28, kLabelWidth = 110, kBoxWidth = 300, kGap = 8;
// The file boxes' items: none, the file chosen (when there is one), and the chooser.
constexpr int kNoFileItem = 1, kFileItem = 2, kBrowseItem = 3;
constexpr int kNeedleItem = 1, kStrobeItem = 2;

juce::String pitchClassName (int pitchClass)
{
    const auto parts = view::noteNameParts (pitchClass);
    return parts.base + parts.accidental;
}
} // namespace

TuningPanel::TuningPanel (const Tunings& initial, std::function<void (const Tunings&)> onChangeToCall)
    : onChange (std::move (onChangeToCall))
{
    // Item ids from 1: each box's index plus one.
    for (const auto& table : tuning::kTemperaments)
        temperament.addItem (table.name, temperament.getNumItems() + 1);
    // The enum's value serves as the item's index, and getTunings() casts it back, so the table
    // has to keep the enum's order.
    temperament.setSelectedItemIndex (static_cast<int> (initial.temperament), juce::dontSendNotification);
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        tonic.addItem (pitchClassName (pitchClass), pitchClass + 1);
    tonic.setSelectedItemIndex (initial.tonic, juce::dontSendNotification);
    // Ids come from the enum, but getTunings() reads the item's index, so this list has to stand
    // in the enum's order too.
    for (const auto each :
         { view::NoteNames::english, view::NoteNames::englishFlats, view::NoteNames::german, view::NoteNames::solfege })
        names.addItem (view::nameOf (each), static_cast<int> (each) + 1);
    names.setSelectedItemIndex (static_cast<int> (initial.names), juce::dontSendNotification);
    instrument.addItem ("none", 1);
    for (const auto& table : tuning::kInstruments)
        instrument.addItem (table.name, instrument.getNumItems() + 1);
    instrument.addItem (Tunings::kOwnStrings, instrument.getNumItems() + 1);
    // A name that is not among the items still shows as text but selects nothing; getTunings()
    // then gives an empty instrument.
    instrument.setText (initial.instrument.isEmpty() ? juce::String ("none") : initial.instrument,
                        juce::dontSendNotification);
    ownStrings.setText (initial.ownStrings, juce::dontSendNotification);
    lastOwnStrings = initial.ownStrings;
    ownStrings.setTextToShowWhenEmpty ("E2,A2,D3,G3,B3,E4", ui::theme().textDim);
    ownStrings.setTooltip ("Up to 12 notes with their octaves, joined by commas, in any order");
    ownStrings.onTextChange = [this] { ownStringsEdited(); };
    ownStrings.setEnabled (initial.instrument == Tunings::kOwnStrings);
    transpose.addItem ("concert pitch", 1);
    for (const auto* each : kTranspositions)
        transpose.addItem (each, transpose.getNumItems() + 1);
    transpose.setText (initial.transpose.isEmpty() ? juce::String ("concert pitch") : initial.transpose,
                       juce::dontSendNotification);

    // Set directly rather than through chooseScale() and chooseKeyboardMap(), which would call
    // onChange while the panel is still being built.
    scaleFile = initial.scaleFile;
    keyboardFile = initial.keyboardFile;
    showFiles();
    meter.addItem ("needle", kNeedleItem);
    meter.addItem ("strobe", kStrobeItem);
    meter.setSelectedId (initial.strobe ? kStrobeItem : kNeedleItem, juce::dontSendNotification);

    // Combo boxes only, as they share one change handler; the text editor and the toggle get their
    // labels and callbacks apart. The order here does not place them: resized() does.
    const std::pair<juce::ComboBox*, const char*> rows[] = {
        { &temperament, "Temperament" }, { &tonic, "Tonic" },      { &scale, "Scala scale" },
        { &keyboard, "Keyboard map" },   { &names, "Note names" }, { &instrument, "Strings of" },
        { &transpose, "Written for" },   { &meter, "Meter" },
    };
    auto* ownLabel = labels.add (std::make_unique<juce::Label> (juce::String(), "Own strings"));
    ownLabel->attachToComponent (&ownStrings, true);
    addAndMakeVisible (ownStrings);
    auto* strumLabel = labels.add (std::make_unique<juce::Label> (juce::String(), "Strum"));
    strumLabel->attachToComponent (&strum, true);
    strum.setToggleState (initial.strum, juce::dontSendNotification);
    strum.setTooltip ("Every string of the instrument at once, as a strum sounds them: a row each");
    strum.onClick = [this]
    {
        if (onChange)
            onChange (getTunings());
    };
    addAndMakeVisible (strum);
    for (const auto& [box, text] : rows)
    {
        auto* label = labels.add (std::make_unique<juce::Label> (juce::String(), text));
        label->attachToComponent (box, true);
        addAndMakeVisible (box);
        // The init capture is needed because C++17 does not let a lambda capture a structured
        // binding by its name.
        box->onChange = [this, box = box] { changed (*box); };
    }
    // The two rows added are the own strings and the strum toggle: 8 + 2 rows of 28 + 8 px and a
    // last gap make 368 px. Setting the size also runs resized(), which places the boxes.
    setSize (kLabelWidth + kBoxWidth + 2 * kGap, static_cast<int> (std::size (rows) + 2) * (kRowHeight + kGap) + kGap);
}

Tunings TuningPanel::getTunings() const
{
    Tunings tunings;
    // The index is -1 when nothing is selected; the first item then stands in.
    tunings.temperament = static_cast<tuning::Temperament> (std::max (0, temperament.getSelectedItemIndex()));
    tunings.tonic = std::max (0, tonic.getSelectedItemIndex());
    tunings.names = static_cast<view::NoteNames> (std::max (0, names.getSelectedItemIndex()));
    tunings.instrument = instrument.getSelectedItemIndex() > 0 ? instrument.getText() : juce::String();
    // Own strings that do not read are not handed on: the last that did stay.
    tunings.ownStrings = view::stringsNamed (ownStrings.getText()) ? ownStrings.getText() : lastOwnStrings;
    // Own strings without a single note name no instrument, even while the box shows that choice.
    if (tunings.instrument == Tunings::kOwnStrings && tunings.ownStrings.isEmpty())
        tunings.instrument.clear();
    tunings.transpose = transpose.getSelectedItemIndex() > 0 ? transpose.getText() : juce::String();
    tunings.scaleFile = scaleFile;
    // The map's path stays in the member while no scale is set, so it returns with the next scale
    // chosen.
    tunings.keyboardFile = scaleFile.isEmpty() ? juce::String() : keyboardFile;
    tunings.strobe = meter.getSelectedId() == kStrobeItem;
    tunings.strum = strum.getToggleState();
    return tunings;
}

void TuningPanel::chooseScale (const juce::File& file)
{
    scaleFile = file == juce::File() ? juce::String() : file.getFullPathName();
    showFiles();
    if (onChange)
        onChange (getTunings());
}

void TuningPanel::chooseKeyboardMap (const juce::File& file)
{
    keyboardFile = file == juce::File() ? juce::String() : file.getFullPathName();
    showFiles();
    if (onChange)
        onChange (getTunings());
}

// Runs at each edit. Text that does not read turns red and goes no further, so half-typed notes
// never reach onChange; text that reads becomes the fallback for getTunings(). It is reported only
// while the instrument box stands on own strings.
void TuningPanel::ownStringsEdited()
{
    const auto reads = view::stringsNamed (ownStrings.getText()).has_value();
    ownStrings.applyColourToAllText (reads ? ui::theme().text : ui::theme().red);
    if (! reads)
        return;
    lastOwnStrings = ownStrings.getText();
    if (instrument.getText() == Tunings::kOwnStrings && onChange)
        onChange (getTunings());
}

void TuningPanel::showFiles()
{
    // Each file box: none, the file's name, and the chooser. The keyboard map maps a scale, and
    // a scale stands in the temperament's place.
    const auto fill = [] (juce::ComboBox& box, const juce::String& file, const char* none, const juce::String& browse)
    {
        // The box is emptied and filled without notification, or it would call changed() in the
        // middle of being rebuilt.
        box.clear (juce::dontSendNotification);
        box.addItem (none, kNoFileItem);
        if (file.isNotEmpty())
            box.addItem (juce::File (file).getFileName(), kFileItem);
        box.addItem (browse, kBrowseItem);
        // Moves the selection off the chooser's item, so that picking that item again counts as a
        // change and opens the chooser again.
        box.setSelectedId (file.isEmpty() ? kNoFileItem : kFileItem, juce::dontSendNotification);
        box.setTooltip (file);
    };
    fill (scale, scaleFile, "none: the temperament", juce::CharPointer_UTF8 ("Choose a .scl file\xe2\x80\xa6"));
    fill (keyboard, scaleFile.isEmpty() ? juce::String() : keyboardFile, "none: degree 0 on C4",
          juce::CharPointer_UTF8 ("Choose a .kbm file\xe2\x80\xa6"));
    keyboard.setEnabled (scaleFile.isNotEmpty());
    temperament.setEnabled (scaleFile.isEmpty());
    tonic.setEnabled (scaleFile.isEmpty());
}

void TuningPanel::browse (juce::ComboBox& box)
{
    // Settled now and captured by value, so the callback knows which file it was opened for.
    const auto isScale = &box == &scale;
    const auto current = juce::File (isScale ? scaleFile : keyboardFile);
    // launchAsync returns at once, so the chooser is a member in order to outlive this call. It
    // opens in the current file's folder if that file still exists.
    chooser = std::make_unique<juce::FileChooser> (isScale ? "A Scala scale" : "A Scala keyboard map",
                                                   current.existsAsFile() ? current.getParentDirectory() : juce::File(),
                                                   isScale ? "*.scl" : "*.kbm");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this, isScale] (const juce::FileChooser& chosen)
                          {
                              // Cancelled: the box shows the file it had.
                              if (chosen.getResult() == juce::File())
                                  showFiles();
                              else if (isScale)
                                  chooseScale (chosen.getResult());
                              else
                                  chooseKeyboardMap (chosen.getResult());
                          });
}

// The file boxes return early: browsing reports only once a file is picked, clearing reports
// through the choose methods, and selecting the file already shown does nothing. The other boxes
// report at the end, after the conflicting choice has been cleared, so onChange sees a consistent
// set.
void TuningPanel::changed (juce::ComboBox& box)
{
    if (&box == &scale || &box == &keyboard)
    {
        if (box.getSelectedId() == kBrowseItem)
            browse (box);
        else if (box.getSelectedId() == kNoFileItem && &box == &scale)
            chooseScale ({});
        else if (box.getSelectedId() == kNoFileItem)
            chooseKeyboardMap ({});
        return;
    }
    // Written notes and sounding strings do not go together: the last choice wins.
    if (&box == &instrument && instrument.getSelectedItemIndex() > 0)
        transpose.setSelectedItemIndex (0, juce::dontSendNotification);
    // Cleared without notification, so one choice by the user leads to one report.
    if (&box == &transpose && transpose.getSelectedItemIndex() > 0)
        instrument.setSelectedItemIndex (0, juce::dontSendNotification);
    // Comes after the clearing above, since choosing a transposition may just have taken own
    // strings away.
    ownStrings.setEnabled (instrument.getText() == Tunings::kOwnStrings);
    if (onChange)
        onChange (getTunings());
}

// Rows repeat every 28 + 8 = 36 px below a first gap: row 2 starts at y = 8 + 2 * 36 = 80, and
// every row at x = 118.
juce::Rectangle<int> TuningPanel::rowBounds (int index)
{
    return { kGap + kLabelWidth, kGap + index * (kRowHeight + kGap), kBoxWidth, kRowHeight };
}

void TuningPanel::resized()
{
    int index = 0;
    // The order here is the order on screen and gives the row numbers; kStrumRow is 7 because the
    // toggle comes eighth. The labels are attached to their boxes and follow them.
    for (auto* box : std::initializer_list<juce::Component*> { &temperament, &tonic, &scale, &keyboard, &names,
                                                               &instrument, &ownStrings, &strum, &transpose, &meter })
        box->setBounds (rowBounds (index++));
}

} // namespace vey::app
