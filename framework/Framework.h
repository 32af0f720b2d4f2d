#pragma once
// Registration of the framework's component types.
void registerFrameworkTypes();
