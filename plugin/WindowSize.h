#pragma once

namespace vey
{

/** The tuner's window, a fixed size: the editor, the tool's pictures, the app and the tests all
    take it from here. */
constexpr int kWindowWidth = 460;
constexpr int kWindowHeight = 340;

} // namespace vey
