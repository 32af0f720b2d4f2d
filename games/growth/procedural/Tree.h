#pragma once
// Registration of the procedural tree's component types (calling it again refills the same entries).
namespace procedural {
void registerTreeTypes();
}
