#pragma once
// Build-wide switches the games read.
struct Config {
    // Debug helpers on (the cup-flipping stack starts at its last authored level while it is set).
    static constexpr bool DEBUG_MODE = true;
};
