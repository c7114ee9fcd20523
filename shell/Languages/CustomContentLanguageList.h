#pragma once
// Gives the custom content pane of the data type dialogs the recognition-language list with its commands.

// Installs the maker the pane asks for; once at start-up.
void RegisterCustomContentLanguageList();
