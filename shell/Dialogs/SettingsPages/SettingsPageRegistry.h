#pragma once
// The settings sheet's pages registered under their catalogue names (GetSettingsPageClassName), so that the sheet
// creates them by name and knows none of them. The application registers them at start; a test that builds a
// sheet does the same.

// Registers the page classes of the program; registering again changes nothing.
void RegisterSettingsPages();
