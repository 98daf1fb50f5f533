/*
 * Carries the theme into the framework's drawing. The constructor fills the colour table that
 * stock components look up, and the rotary painter draws a knob in layers: track, glow, value arc,
 * body, pointer. Later layers cover earlier ones, so their order matters. Apart from the margin
 * and the body's outline, the painter's sizes derive from the knob radius, so a knob keeps its
 * proportions at different sizes.
 */
#include "ui/VeyLookAndFeel.h"

#include "ui/Theme.h"

namespace vey::ui
{

namespace
{
// 64 of 255, about a quarter opaque.
constexpr juce::uint8 kGlowAlpha = 0x40;
} // namespace

VeyLookAndFeel::VeyLookAndFeel()
{
    const auto& t = theme();
    setColour (juce::ResizableWindow::backgroundColourId, t.background);
    setColour (juce::Slider::textBoxTextColourId, t.text);
    // Transparent, so no frame is drawn around a slider's value.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, t.text);
    setColour (juce::ComboBox::backgroundColourId, t.background);
    setColour (juce::ComboBox::textColourId, t.text);
    setColour (juce::ComboBox::outlineColourId, t.outline);
    setColour (juce::ComboBox::arrowColourId, t.accent);
    setColour (juce::PopupMenu::backgroundColourId, t.surface);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, t.accent.withAlpha (kGlowAlpha));
    setColour (juce::TextButton::buttonColourId, t.surface);
    setColour (juce::TextButton::buttonOnColourId, t.accent);
    setColour (juce::TextButton::textColourOffId, t.textMuted);
    setColour (juce::TextButton::textColourOnId, t.background);
}

VeyLookAndFeel::~VeyLookAndFeel() = default;

void VeyLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                       juce::Slider&)
{
    const auto& t = theme();

    // The knob sits in the middle of the rectangle less a 6-pixel margin, sized by its smaller side.
    const float left = static_cast<float> (x) + 6.0f;
    const float top = static_cast<float> (y) + 6.0f;
    // Clamped so that a slider under 12 pixels wide gets a radius of 0, not a negative one.
    const float w = juce::jmax (0.0f, static_cast<float> (width) - 12.0f);
    const float h = juce::jmax (0.0f, static_cast<float> (height) - 12.0f);
    const float radius = juce::jmin (w, h) * 0.5f;
    const float cx = left + w * 0.5f;
    const float cy = top + h * 0.5f;

    // The track's outer edge lies on the knob radius.
    const float thickness = t.arcThickness * radius;
    // A stroke is centred on its path, hence the half thickness: with radius 50 and arcThickness
    // 0.16 the stroke is 8 wide, its path lies at 46 and it covers 42 to 50.
    const float arcRadius = radius - thickness * 0.5f;
    const juce::PathStrokeType arcStroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (t.surfaceHigh);
    g.strokePath (track, arcStroke);

    // Both the value arc and the pointer use this angle, so they agree: position 0.5 between 2 and
    // 8 radians gives 5.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    juce::Path value;
    value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, angle, true);

    // The glow is the same path at twice the width, drawn first so that the sharp arc lies on top.
    // At radius 50 it covers 38 to 54, which the 6-pixel margin leaves room for.
    g.setColour (t.accent.withAlpha (kGlowAlpha));
    g.strokePath (value,
                  juce::PathStrokeType (2.0f * thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (t.accent);
    g.strokePath (value, arcStroke);

    // The body ends a little inside the glow, so the disc never touches the arcs.
    const float bodyRadius = radius - 1.7f * thickness;
    // At radius 50 and thickness 8 the body's radius is 36.4, against 38 for the glow's inner
    // edge.
    const juce::Rectangle<float> body (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
    g.setColour (t.surfaceRaised.brighter (0.1f));
    g.fillEllipse (body);
    g.setColour (t.outline);
    g.drawEllipse (body, 1.0f);

    // A capsule pointing up from the centre before rotation; half its width rounds the ends fully.
    const float pointerReach = 0.88f * bodyRadius;
    // Built around the origin with y pointing down, so up is negative. For a body radius of 36.4
    // it runs from about 32 to 14.4 pixels from the centre.
    juce::Path pointer;
    pointer.addRoundedRectangle (-0.32f * thickness, -pointerReach, 0.64f * thickness, 0.55f * pointerReach,
                                 0.32f * thickness);
    // Rotation has to come before the move to the centre; the other way round, the pointer would
    // swing about the component's origin. Zero is straight up and angles grow clockwise, as for
    // the arcs.
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
    g.setColour (t.accentLight);
    g.fillPath (pointer);
}

} // namespace vey::ui
