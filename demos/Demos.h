#pragma once
// Registration of the demo and test scenes and their component types.
namespace demos {
void registerDemos();
}
