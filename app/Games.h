#pragma once
// Registers every component type and scene of the program: the platform's, the framework's, then one
// line per game or demo library.
void registerAllGames();
