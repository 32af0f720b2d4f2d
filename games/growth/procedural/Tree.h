#pragma once
// Registration of the procedural tree's component types (safe to call more than once).
namespace procedural {
void registerTreeTypes();
}
