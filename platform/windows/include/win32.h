// The operating system as the library sees it, on Windows: the real thing.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Marks the library's one exported symbol.
#define ZTK_EXPORT __declspec(dllexport)
