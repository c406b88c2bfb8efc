#pragma once
// Defines every page of the game with PageFactory. Called by the start-up (not from static
// initialisers, which the static library's link may drop); tests call it when they want the real pages.

void registerPages();
