#pragma once
// Registers every game and demo with the program (their component types and scenes).
void registerAllGames();
