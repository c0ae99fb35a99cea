#pragma once
// Identifiers of the resources that the Windows program carries in its .exe (piano.rc); plain values.

// The window icon: resources/icon.ico.
#define PIANO_IDI_WINDOW 1
