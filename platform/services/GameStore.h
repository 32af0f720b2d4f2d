#pragma once
// One store per game: each game keeps its level, coins, board and settings switches in its own file
// in the data directory, so launching one game never changes another's keys.
#include <filesystem>
#include <string_view>

namespace engine {

// "<data dir>/<game>.sqlite", the game named by its registered short name or scene path: "kelvorrun"
// and "kelvorrun/scene" both give kelvorrun.sqlite. Characters outside a-z 0-9 _ - become '_'.
std::filesystem::path gameStoreFile(std::string_view sceneNameOrPath);
// Makes the game's file the process store (PreferenceStore::instance()).
void openGameStore(std::string_view sceneNameOrPath);

}  // namespace engine
